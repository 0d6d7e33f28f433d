#pragma once

namespace ruzovired {

// What the onboarding's call-audio row offers.
enum class OnboardingCallAudioRow {
    granted,       // the permission is in place
    openSettings,  // refused: only the settings can change it
    allow,         // the system can still ask
};

}  // namespace ruzovired
