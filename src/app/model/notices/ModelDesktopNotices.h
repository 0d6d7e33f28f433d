#pragma once

#include "model/notices/DesktopNoticesModel.h"

namespace ruzovired {

class MenuBarModel;

// The central model as the desktop notices reach it: the flows that place notices of their own, the
// meeting prompts' route and coordinator, the published grant, the health's reasons and the panes
// an answer opens. Main thread only; the model owns it and outlives it.
class ModelDesktopNotices final : public DesktopNoticesModel {
  public:
    explicit ModelDesktopNotices(MenuBarModel& model) : model_(model) {}

    void routeNotices(const NotificationHooks& hooks) override;
    std::filesystem::path meetingDecisionsFile() const override;
    void attachPromptPlacer(std::shared_ptr<NotificationPlacing> placer) override;
    std::shared_ptr<MeetingNotificationCoordinator> promptCoordinator() const override;
    void setNotificationsGranted(bool granted) override;
    void applyHealthReason(HealthReason reason, bool present) override;
    std::optional<SettingsLauncher> notificationSettings() const override;
    void retryStuckUpload(const Uuid& recordingId) override;
    void openRecordingsPane() override;

  private:
    MenuBarModel& model_;
};

}  // namespace ruzovired
