#pragma once

#include <memory>
#include <optional>

#include "capture/permissions/AudioCaptureAuthorization.h"
#include "capture/permissions/SettingsLauncher.h"

namespace ruzovired {

class NotificationAuthorizationSource;

// What reading and asking for the grants reads and publishes of the central model: the microphone,
// call-audio and notification grants as shown, the onboarding they feed, and the notification
// settings. Called on the main thread only; nothing throws.
class PermissionGrantsModel {
  public:
    virtual ~PermissionGrantsModel() = default;

    virtual bool microphoneGranted() const = 0;
    virtual bool systemAudioGranted() const = 0;
    virtual AudioCaptureAuthorization systemAudioAuthorization() const = 0;
    virtual bool notificationsGranted() const = 0;
    // Each publishes its change; a change syncs the onboarding through its observer.
    virtual void setMicrophoneGranted(bool granted) = 0;
    virtual void setSystemAudioGranted(bool granted) = 0;
    virtual void setSystemAudioAuthorization(AudioCaptureAuthorization authorization) = 0;
    virtual void setNotificationsGranted(bool granted) = 0;
    virtual void syncOnboarding() = 0;
    // Nothing before the notices start.
    virtual std::shared_ptr<NotificationAuthorizationSource> notificationAuthorizationSource() const = 0;
    // Nothing: the desktop has none installed.
    virtual std::optional<SettingsLauncher> notificationSettingsLauncher() const = 0;
};

}  // namespace ruzovired
