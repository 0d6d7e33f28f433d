#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "menubar/HaloMenuMeetings.h"
#include "menubar/HaloMenuStatus.h"
#include "snapshot/Snapshot.h"

namespace ruzovired {

// The top of the status menu in the snapshot mode: one scene per menu state, each status block
// computed by the menu's own rules from fixed inputs at a fixed instant, and one scene widened by a
// long meeting title. Nothing reads a clock or a live model. Main thread only (the scenes build
// widgets).
namespace HaloMenuScenes {

// The twelve "halo-menu-" scenes, 324 points wide, in catalogue order.
std::vector<Snapshot::Surface> surfaces();
// "halo-menu-wide-title", 1174 points wide.
Snapshot::Surface wideSurface();
// The lines that describe a status block in words.
std::vector<std::string> modelLines(const HaloMenuStatus& status);
// "state rows: " and the titles of the block's actions in order.
std::string stateRowsLine(const HaloMenuStatus& status);
// A 324-point scene of the menu's top: the sample identity's header, the block frozen at `now`, and
// the next meeting when given.
std::function<std::unique_ptr<QWidget>()> topView(HaloMenuStatus status, HaloMenuStatus::Instant now,
                                                  std::optional<HaloMenuMeetings::Next> next);

}  // namespace HaloMenuScenes

}  // namespace ruzovired
