#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/notices/DesktopNoticesModel.h"
#include "notifications/prompts/MeetingNotificationCoordinator.h"

namespace ruzovired {

// The desktop notices' view of the model as a test sets it: the decisions file (nothing: it cannot
// be resolved and throws), the coordinator and the notification settings it answers with; keeps the
// hooks it is given, the prompt placer attached, and every other call noted in order ("granted",
// "reason notificationPermissionMissing on", "retry <id>", "open recordings"). Test thread only.
class ScriptedDesktopNoticesModel final : public DesktopNoticesModel {
  public:
    std::optional<std::filesystem::path> decisionsFile;
    std::shared_ptr<MeetingNotificationCoordinator> coordinator;
    std::optional<SettingsLauncher> settings;
    std::vector<NotificationHooks> routed;
    std::shared_ptr<NotificationPlacing> promptPlacer;
    std::vector<std::string> calls;

    void routeNotices(const NotificationHooks& hooks) override { routed.push_back(hooks); }
    std::filesystem::path meetingDecisionsFile() const override {
        if (!decisionsFile)
            throw std::runtime_error("no state folder");
        return *decisionsFile;
    }
    void attachPromptPlacer(std::shared_ptr<NotificationPlacing> placer) override {
        promptPlacer = std::move(placer);
    }
    std::shared_ptr<MeetingNotificationCoordinator> promptCoordinator() const override { return coordinator; }
    void setNotificationsGranted(bool granted) override {
        calls.emplace_back(granted ? "granted" : "not granted");
    }
    void applyHealthReason(HealthReason reason, bool present) override {
        calls.push_back("reason " + std::string(rawValue(reason)) + (present ? " on" : " off"));
    }
    std::optional<SettingsLauncher> notificationSettings() const override { return settings; }
    void retryStuckUpload(const Uuid& recordingId) override {
        calls.push_back("retry " + recordingId.string());
    }
    void openRecordingsPane() override { calls.emplace_back("open recordings"); }
};

}  // namespace ruzovired
