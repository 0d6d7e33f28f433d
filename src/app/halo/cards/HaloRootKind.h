#pragma once

#include <optional>

#include "halo/HaloStopStage.h"
#include "halo/HaloSurface.h"

namespace ruzovired {

// The root views the panel hosts, one per kind of card. A show of the kind already on screen updates
// that root in place; any other kind gets a fresh root.
enum class HaloRootKind {
    sent,
    meetingCard,
    consent,
    countdown,
    stop,
    recordingHost,
    stuck,
    permission,
    checklist,
    classify,
    signIn,
    autoStopNote,
    updated,
    onboarding,
    // No surface, on a desktop without a tray.
    idleMark
};

// The root that shows a surface (never the receipt): a consent, countdown or call consent inside a
// meeting card shows the card, the recording shows the stop card while a stop stage is set.
HaloRootKind haloRootKind(const HaloSurface& surface, std::optional<HaloStopStage> stopStage);

// The name of a root kind as the stand-in cards print it.
const char* haloRootKindName(HaloRootKind kind);

}  // namespace ruzovired
