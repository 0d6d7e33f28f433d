#pragma once

#include <vector>

#include "snapshot/Snapshot.h"

namespace ruzovired {

// The menu bar and the panel around two moments in the snapshot mode: a meeting 50 s away whose
// pre-meeting card was dismissed, and the seconds after an automatic stop while Undo still works.
// Each moment has its own fixed instant; nothing reads a clock. Main thread only.
namespace MenuBarMomentScenes {

// "premeeting-menubar-label" and "premeeting-menu-dismissed".
std::vector<Snapshot::Surface> premeetingSurfaces();
// The six "autostop-" scenes, in catalogue order.
std::vector<Snapshot::Surface> autoStopSurfaces();

}  // namespace MenuBarMomentScenes

}  // namespace ruzovired
