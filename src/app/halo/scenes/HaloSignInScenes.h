#pragma once

#include <vector>

#include "snapshot/Snapshot.h"

namespace ruzovired {

// The sign-in card and the first-run onboarding card in the snapshot mode: seven sign-in states and
// ten onboarding steps built from fixed sample workspaces, a fixed device id and the sample identity,
// each with do-nothing actions. Main thread only (the scenes build widgets).
namespace HaloSignInScenes {

// The seven "halo-signin-" scenes, 520 points wide, in catalogue order.
std::vector<Snapshot::Surface> signInSurfaces();
// The ten "halo-onboarding-" scenes, 520 points wide, in catalogue order.
std::vector<Snapshot::Surface> onboardingSurfaces();

}  // namespace HaloSignInScenes

}  // namespace ruzovired
