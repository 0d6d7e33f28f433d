/*
 * Answers permission queries from values chosen at construction. Both public constructors leave
 * the sound server reachable; unreachable() builds a fully denied inspector and then clears that
 * flag, and no other member function alters the values.
 */
#pragma once

#include "capture/permissions/PermissionInspector.h"

namespace ruzovired {

// Fixed grants, for tests and previews.
class FixedPermissionInspector final : public PermissionInspector {
  public:
    // Target of the bool overload, which first maps its second flag: (true, false) becomes (true,
    // denied). A caller that needs an authorization state other than those two must use this one.
    FixedPermissionInspector(bool micGranted, AudioCaptureAuthorization audioCapture)
        : micGranted_(micGranted), audioCapture_(audioCapture) {}
    // A true call-audio flag means authorized, false denied.
    FixedPermissionInspector(bool micGranted, bool audioCaptureGranted)
        : FixedPermissionInspector(micGranted, audioCaptureGranted ? AudioCaptureAuthorization::authorized
                                                                   : AudioCaptureAuthorization::denied) {}

    // Nothing granted because no sound server answers.
    static FixedPermissionInspector unreachable() {
        FixedPermissionInspector inspector(false, AudioCaptureAuthorization::denied);
        inspector.reachable_ = false;
        return inspector;
    }

    bool soundServerReachable() const override { return reachable_; }
    bool micGranted() const override { return micGranted_; }
    AudioCaptureAuthorization audioCaptureAuthorization() const override { return audioCapture_; }

  private:
    bool micGranted_;
    AudioCaptureAuthorization audioCapture_;
    bool reachable_ = true;
};

}  // namespace ruzovired
