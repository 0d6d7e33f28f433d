#pragma once

#include <vector>

#include "menubar/StatusItemLabel.h"
#include "snapshot/Snapshot.h"

namespace ruzovired {

// The status item's label in the snapshot mode: the label of a meeting 50 s before its start (armed,
// counting every second) and the label of an automatic stop that can still be undone for 7 s. Fixed
// instants and sample texts; nothing reads a clock. Main thread only (the scenes build widgets).
namespace MenuBarLabelScenes {

// "premeeting-menubar-label" and "autostop-menubar-label", 320 points wide, in catalogue order.
std::vector<Snapshot::Surface> surfaces();
// The labels the two scenes draw, as the status item's own rules decide them.
StatusItemLabel premeetingLabel();
StatusItemLabel autoStopLabel();

}  // namespace MenuBarLabelScenes

}  // namespace ruzovired
