#pragma once

#include "capture/permissions/AudioCaptureAuthorization.h"

namespace ruzovired {

// Reads the current grants a recording needs: the microphone and the call audio. Reads may block
// for as long as the sound server takes to answer; callable from any thread.
class PermissionInspector {
  public:
    virtual ~PermissionInspector() = default;

    // Whether the sound server answers at all. While it does not, no grant can be read (both read
    // as refused) and nothing the user allows would help: the user must be told it is unreachable.
    virtual bool soundServerReachable() const = 0;

    virtual bool micGranted() const = 0;
    virtual AudioCaptureAuthorization audioCaptureAuthorization() const = 0;
    virtual bool audioCaptureGranted() const {
        return audioCaptureAuthorization() == AudioCaptureAuthorization::authorized;
    }
};

}  // namespace ruzovired
