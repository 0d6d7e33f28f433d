#pragma once

#include <QtCore/QObject>

#include "halo/onboarding/HaloOnboarding.h"

namespace ruzovired {

// Holds the onboarding step of one appearance of the onboarding card; the card's host observes it,
// so a step change redraws the card that is on screen instead of making a new one. Main thread only.
class HaloOnboardingBox : public QObject {
    Q_OBJECT

  public:
    explicit HaloOnboardingBox(HaloOnboarding onboarding, QObject* parent = nullptr);

    const HaloOnboarding& onboarding() const { return onboarding_; }
    // Sets the step; observers hear of it with whether the change should animate.
    void setOnboarding(HaloOnboarding onboarding, bool animated);

  signals:
    void onboardingChanged(bool animated);

  private:
    HaloOnboarding onboarding_;
};

}  // namespace ruzovired
