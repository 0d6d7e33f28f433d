#pragma once

#include "capture/permissions/AudioCaptureAuthorization.h"
#include "halo/onboarding/OnboardingCallAudioRow.h"

namespace ruzovired {

// The three permissions the onboarding's permissions step shows. A plain value.
struct OnboardingGrants {
    bool microphone = false;
    OnboardingCallAudioRow callAudio = OnboardingCallAudioRow::allow;
    bool notifications = false;

    bool operator==(const OnboardingGrants&) const = default;
};

// The grants of the present moment from the model's published permission state. Only the call-audio
// authorization decides the call-audio row: the separate "granted" flag of that permission does not
// enter it.
OnboardingGrants onboardingGrants(bool microphoneGranted, AudioCaptureAuthorization systemAudioAuthorization,
                                  bool notificationsGranted);

}  // namespace ruzovired
