#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "capture/permissions/SettingsLauncher.h"
#include "health/HealthReason.h"
#include "model/notices/NotificationHooks.h"
#include "support/Uuid.h"

namespace ruzovired {

class MeetingNotificationCoordinator;
class NotificationPlacing;

// What the desktop notices read from and hand to the central model: the flows that place notices of
// their own, the meeting prompts' coordinator, the published grant and the health's reasons, and the
// places an answer leads to. Called on the main thread only; `meetingDecisionsFile` throws when the
// state folder cannot be resolved, nothing else throws.
class DesktopNoticesModel {
  public:
    virtual ~DesktopNoticesModel() = default;

    // The reminders, the recordings folder, the stuck uploads, the notes-ready announcer and the
    // status menu's press notice place and withdraw through these hooks from now on.
    virtual void routeNotices(const NotificationHooks& hooks) = 0;
    virtual std::filesystem::path meetingDecisionsFile() const = 0;
    // The meeting prompts go to this placer from now on.
    virtual void attachPromptPlacer(std::shared_ptr<NotificationPlacing> placer) = 0;
    // Never null.
    virtual std::shared_ptr<MeetingNotificationCoordinator> promptCoordinator() const = 0;
    virtual void setNotificationsGranted(bool granted) = 0;
    // Adds or removes one reason supplied from outside the health monitor.
    virtual void applyHealthReason(HealthReason reason, bool present) = 0;
    // The desktop's notification settings; nothing: none is installed.
    virtual std::optional<SettingsLauncher> notificationSettings() const = 0;
    // The stuck notice's Retry: the Halo's stuck card goes and the upload is driven again.
    virtual void retryStuckUpload(const Uuid& recordingId) = 0;
    // The stuck notice's body: the Settings window on the meetings pane.
    virtual void openRecordingsPane() = 0;
};

}  // namespace ruzovired
