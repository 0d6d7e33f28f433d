/*
 * Packs the model's permission state into the value the permissions step shows, mapping the
 * call-audio authorization to the row's three offers.
 */
#include "halo/onboarding/OnboardingGrants.h"

namespace ruzovired {
namespace {

OnboardingCallAudioRow onboardingCallAudioRow(AudioCaptureAuthorization authorization) {
    switch (authorization) {
        case AudioCaptureAuthorization::authorized:
            return OnboardingCallAudioRow::granted;
        case AudioCaptureAuthorization::denied:
            return OnboardingCallAudioRow::openSettings;
        // An unknown authorization counts as not yet asked, so the row offers Allow rather than
        // sending the user to the settings.
        case AudioCaptureAuthorization::notDetermined:
        case AudioCaptureAuthorization::unknown:
            break;
    }
    return OnboardingCallAudioRow::allow;
}

}  // namespace

OnboardingGrants onboardingGrants(bool microphoneGranted, AudioCaptureAuthorization systemAudioAuthorization,
                                  bool notificationsGranted) {
    return OnboardingGrants{microphoneGranted, onboardingCallAudioRow(systemAudioAuthorization),
                            notificationsGranted};
}

}  // namespace ruzovired
