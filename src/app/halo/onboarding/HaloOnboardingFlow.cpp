/*
 * Starts the flow with no stage and a shared done timer.
 */
#include "halo/onboarding/HaloOnboardingFlow.h"

#include "halo/timing/HaloDelayScheduler.h"

namespace ruzovired {

HaloOnboardingFlow::HaloOnboardingFlow(std::shared_ptr<HaloDelayScheduler> doneDwell)
    : doneDwell(std::move(doneDwell)) {}

}  // namespace ruzovired
