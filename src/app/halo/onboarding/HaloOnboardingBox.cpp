/*
 * Keeps one onboarding step and announces each replacement, equal ones included.
 */
#include "halo/onboarding/HaloOnboardingBox.h"

namespace ruzovired {

HaloOnboardingBox::HaloOnboardingBox(HaloOnboarding onboarding, QObject* parent)
    : QObject(parent), onboarding_(std::move(onboarding)) {}

void HaloOnboardingBox::setOnboarding(HaloOnboarding onboarding, bool animated) {
    onboarding_ = std::move(onboarding);
    // Comes after the store, so observers read the new step.
    emit onboardingChanged(animated);
}

}  // namespace ruzovired
