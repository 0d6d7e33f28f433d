#pragma once

#include "model/recording/PermissionGrantsModel.h"

namespace ruzovired {

class MenuBarModel;

// The central model as the grants flow reads and publishes it: the grants shown, the onboarding they
// feed, the notices' authorization and settings. Main thread only; the model owns it and outlives it.
class ModelPermissionGrants final : public PermissionGrantsModel {
  public:
    explicit ModelPermissionGrants(MenuBarModel& model) : model_(model) {}

    bool microphoneGranted() const override;
    bool systemAudioGranted() const override;
    AudioCaptureAuthorization systemAudioAuthorization() const override;
    bool notificationsGranted() const override;
    void setMicrophoneGranted(bool granted) override;
    void setSystemAudioGranted(bool granted) override;
    void setSystemAudioAuthorization(AudioCaptureAuthorization authorization) override;
    void setNotificationsGranted(bool granted) override;
    void syncOnboarding() override;
    std::shared_ptr<NotificationAuthorizationSource> notificationAuthorizationSource() const override;
    std::optional<SettingsLauncher> notificationSettingsLauncher() const override;

  private:
    MenuBarModel& model_;
};

}  // namespace ruzovired
