#pragma once

#include <vector>

#include "halo/scenes/PremeetingCardFixture.h"
#include "snapshot/Snapshot.h"

namespace ruzovired {

// The pre-meeting card in the snapshot mode: sixteen stills around a meeting at 13:30 UTC on 29 July
// 2025 (waiting, hovered, in the call, started, without a link, with its brief, asking consent,
// counting down, and an unplanned call off the calendar). Main thread only (the scenes build widgets).
namespace PremeetingCardScenes {

// The sixteen stills, in catalogue order, built afresh on every call.
std::vector<PremeetingCardFixture> fixtures();
// The "premeeting-card-" scenes, 436 points wide, in the fixtures' order.
std::vector<Snapshot::Surface> surfaces();

}  // namespace PremeetingCardScenes

}  // namespace ruzovired
