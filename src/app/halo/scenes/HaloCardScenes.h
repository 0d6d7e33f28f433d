#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "auth/RuzoviredIdentity.h"
#include "snapshot/Snapshot.h"

class QWidget;

namespace ruzovired {

// The floating panel's cards in the snapshot mode: each face built from fixed sample values (a
// meeting title, an identity, instants in UTC, recording levels), centred in a row with 12 points
// above and below. No scene reads a clock, a preference or a live model, and every action is inert.
// Main thread only (the scenes build widgets).
namespace HaloCardScenes {

// The sample meeting title the card scenes share: 31 characters with one em dash.
extern const char* const sampleTitle;
// The sample identity: a display name and an e-mail address, no avatar.
RuzoviredIdentity sampleIdentity();

// The card centred in a row, with `inset` points above and below, as every panel scene shows it.
std::unique_ptr<QWidget> frame(std::unique_ptr<QWidget> card, int inset = 12);

// The "halo-pill" scene's view with another elapsed time.
std::function<std::unique_ptr<QWidget>()> pillView(int elapsedSeconds);

// "halo-nudge".
std::vector<Snapshot::Surface> nudgeSurfaces();
// The card scenes from "halo-consent" to "halo-updated-plain", in catalogue order.
std::vector<Snapshot::Surface> meetingSurfaces();
// The card scenes from "halo-perm" to "halo-nudge-chip", in catalogue order.
std::vector<Snapshot::Surface> permissionSurfaces();

}  // namespace HaloCardScenes

}  // namespace ruzovired
