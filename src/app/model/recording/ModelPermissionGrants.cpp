/*
 * Passes the grants flow's reads and writes on to the central model, holding no copy of a grant.
 * The setters publish one value each, and the onboarding is brought up to date by a separate call,
 * so that call belongs after the new grants are set.
 */
#include "model/recording/ModelPermissionGrants.h"

#include "model/MenuBarModel.h"
#include "model/ModelFlowMap.h"
#include "model/notices/DesktopNotices.h"
#include "model/onboarding/FirstRunOnboarding.h"

namespace ruzovired {

bool ModelPermissionGrants::microphoneGranted() const {
    return model_.microphoneGranted();
}

bool ModelPermissionGrants::systemAudioGranted() const {
    return model_.systemAudioGranted();
}

AudioCaptureAuthorization ModelPermissionGrants::systemAudioAuthorization() const {
    return model_.systemAudioAuthorization();
}

bool ModelPermissionGrants::notificationsGranted() const {
    return model_.notificationsGranted();
}

void ModelPermissionGrants::setMicrophoneGranted(bool granted) {
    model_.setMicrophoneGranted(granted);
}

// The flag and the authorization have separate setters here; a caller with news for both makes
// both calls.
void ModelPermissionGrants::setSystemAudioGranted(bool granted) {
    model_.setSystemAudioGranted(granted);
}

void ModelPermissionGrants::setSystemAudioAuthorization(AudioCaptureAuthorization authorization) {
    model_.setSystemAudioAuthorization(authorization);
}

void ModelPermissionGrants::setNotificationsGranted(bool granted) {
    model_.setNotificationsGranted(granted);
}

// None of the setters in this file calls it, so the flow has to.
void ModelPermissionGrants::syncOnboarding() {
    model_.flowMap().firstRunOnboarding().sync();
}

std::shared_ptr<NotificationAuthorizationSource> ModelPermissionGrants::notificationAuthorizationSource()
    const {
    return model_.flowMap().desktopNotices().authorizationSource();
}

// Can be empty, so check it before opening the settings.
std::optional<SettingsLauncher> ModelPermissionGrants::notificationSettingsLauncher() const {
    return model_.notificationSettings();
}

}  // namespace ruzovired
