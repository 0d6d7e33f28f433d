/*
 * Chooses what to do about microphone and system-audio access, and answers requests for them. Both
 * come down to whether the sound server is reachable, except that a started capture on the latch
 * also settles system audio. The server is asked afresh on each call, so answers can change
 * between calls.
 */
#include "capture/permissions/PermissionGrants.h"

#include <utility>

#include "capture/StartedTapLatch.h"
#include "capture/permissions/SoundServerProbe.h"

namespace ruzovired {

// Only the latch's address is kept, so it must outlive this object. The server is used without a
// null check and must be set.
PermissionGrants::PermissionGrants(std::shared_ptr<SoundServerProbe> server,
                                   std::optional<SettingsLauncher> settings, const StartedTapLatch& latch)
    : server_(std::move(server)), settings_(std::move(settings)), latch_(&latch) {}

PermissionGrants PermissionGrants::makeSystem(std::shared_ptr<SoundServerProbe> server) {
    return PermissionGrants(std::move(server), SettingsLauncher::findSoundSettings(),
                            StartedTapLatch::shared());
}

PermissionGrants::Route PermissionGrants::refused() const {
    return settings_ ? Route::openSettings(*settings_) : Route::prompt();
}

PermissionGrants::Route PermissionGrants::microphoneRoute() const {
    return server_->isReachable() ? Route::alreadyGranted() : refused();
}

// Shows no prompt; the result is just the server's state now.
bool PermissionGrants::requestMicrophone() const {
    return server_->isReachable();
}

PermissionGrants::Route PermissionGrants::systemAudioRoute() const {
    return systemAudioRoute(currentAudioCaptureAuthorization(*server_, *latch_));
}

// Lets a caller that already holds an authorization get its route without asking the server again.
PermissionGrants::Route PermissionGrants::systemAudioRoute(AudioCaptureAuthorization authorization) const {
    switch (authorization) {
        case AudioCaptureAuthorization::authorized:
            return Route::alreadyGranted();
        case AudioCaptureAuthorization::denied:
            return refused();
        case AudioCaptureAuthorization::notDetermined:
        case AudioCaptureAuthorization::unknown:
            break;
    }
    return Route::prompt();
}

// Checks in the same order as currentAudioCaptureAuthorization, so it agrees with
// systemAudioRoute.
bool PermissionGrants::requestSystemAudio() const {
    return latch_->hasStarted() || server_->isReachable();
}

}  // namespace ruzovired
