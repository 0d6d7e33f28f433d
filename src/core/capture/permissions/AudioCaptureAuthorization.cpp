/*
 * Decides whether call audio can be recorded, asking the latch first so that a capture already
 * started settles it without contacting the server.
 */
#include "capture/permissions/AudioCaptureAuthorization.h"

#include "capture/StartedTapLatch.h"
#include "capture/permissions/SoundServerProbe.h"

namespace ruzovired {

AudioCaptureAuthorization currentAudioCaptureAuthorization(SoundServerProbe& server,
                                                           const StartedTapLatch& latch) {
    if (latch.hasStarted()) {
        return AudioCaptureAuthorization::authorized;
    }
    return server.isReachable() ? AudioCaptureAuthorization::authorized : AudioCaptureAuthorization::denied;
}

}  // namespace ruzovired
