/*
 * Keeps the grants in plain fields that the getters read and the setters write, so a value set
 * through the interface is what the next read returns. A test that assigns a field directly leaves
 * no line in `calls`; a line there means the code under test made the call.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/recording/PermissionGrantsModel.h"

namespace ruzovired {

// The grants as a test shows them: each setter stores its value and notes "microphone on",
// "call audio off", "authorization", "notifications on", ... in order, and each onboarding sync notes
// "sync". Test thread only.
class ScriptedPermissionGrantsModel final : public PermissionGrantsModel {
  public:
    bool microphone = false;
    bool callAudio = false;
    AudioCaptureAuthorization authorization = AudioCaptureAuthorization::unknown;
    bool notifications = false;
    std::shared_ptr<NotificationAuthorizationSource> authorizationSource;
    std::optional<SettingsLauncher> notificationSettings;
    std::vector<std::string> calls;

    bool microphoneGranted() const override { return microphone; }
    bool systemAudioGranted() const override { return callAudio; }
    AudioCaptureAuthorization systemAudioAuthorization() const override { return authorization; }
    bool notificationsGranted() const override { return notifications; }
    void setMicrophoneGranted(bool granted) override { note(microphone, granted, "microphone"); }
    void setSystemAudioGranted(bool granted) override { note(callAudio, granted, "call audio"); }
    // The line carries no value, unlike those of the on/off grants; the value itself is in
    // `authorization`, where a second call overwrites the first.
    void setSystemAudioAuthorization(AudioCaptureAuthorization value) override {
        authorization = value;
        calls.emplace_back("authorization");
    }
    void setNotificationsGranted(bool granted) override { note(notifications, granted, "notifications"); }
    void syncOnboarding() override { calls.emplace_back("sync"); }
    std::shared_ptr<NotificationAuthorizationSource> notificationAuthorizationSource() const override {
        return authorizationSource;
    }
    std::optional<SettingsLauncher> notificationSettingsLauncher() const override {
        return notificationSettings;
    }

  private:
    // Takes the field by reference so that one body serves the three on/off setters. It notes the
    // call even when the value stays the same: granting the microphone twice gives "microphone on"
    // two times.
    void note(bool& grant, bool value, const std::string& name) {
        grant = value;
        calls.push_back(name + (value ? " on" : " off"));
    }
};

}  // namespace ruzovired
