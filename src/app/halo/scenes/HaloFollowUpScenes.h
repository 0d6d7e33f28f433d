#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "halo/surface/HaloChecklist.h"
#include "snapshot/Snapshot.h"

namespace ruzovired {

class ClassifyCard;

// The panel's follow-up cards in the snapshot mode: the classify card of an unplanned recording in
// three states, a recording whose upload was given up, and a meeting's open-items checklist with one item
// done, plain and with its save error. Fixed sample deals, whispers and a fixed 44-minute recording span.
// Main thread only.
namespace HaloFollowUpScenes {

// "halo-classify", "halo-classify-deal", "halo-classify-discard-confirm": new cards on every call.
std::vector<std::pair<std::string, std::shared_ptr<ClassifyCard>>> classifyFixtures();
// The checklist: four whispers, the second done, seven open items on the server.
HaloChecklist checklistFixture();
// The same checklist saying that a done or snooze failed to save.
HaloChecklist checklistErrorFixture();

// The three classify scenes, 520 points wide.
std::vector<Snapshot::Surface> classifySurfaces();
// "halo-stuck" and "halo-stuck-refused", 520 points wide.
std::vector<Snapshot::Surface> stuckSurfaces();
// "halo-checklist" and "halo-checklist-error", 600 points wide.
std::vector<Snapshot::Surface> checklistSurfaces();

}  // namespace HaloFollowUpScenes

}  // namespace ruzovired
