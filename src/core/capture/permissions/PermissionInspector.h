#pragma once

#include "capture/permissions/AudioCaptureAuthorization.h"

namespace ruzovired {

// Reads the current grants a recording needs: the microphone and the call audio.
class PermissionInspector {
  public:
    virtual ~PermissionInspector() = default;

    virtual bool micGranted() const = 0;
    virtual AudioCaptureAuthorization audioCaptureAuthorization() const = 0;
    virtual bool audioCaptureGranted() const {
        return audioCaptureAuthorization() == AudioCaptureAuthorization::authorized;
    }
};

}  // namespace ruzovired
