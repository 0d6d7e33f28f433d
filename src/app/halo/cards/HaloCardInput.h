#pragma once

#include <memory>
#include <optional>
#include <string>

#include "halo/HaloStopStage.h"
#include "halo/HaloSurface.h"
#include "halo/cards/HaloAnswers.h"
#include "halo/cards/HaloRootKind.h"

namespace ruzovired {

class HaloLiveValues;
class HaloOnboardingBox;
class HaloWindowState;

// Everything a root view draws from at one show: the surface (none for the receipt), the answers
// built for it and the values the controller derived. The pointers belong to the controller and the
// model and outlive the card.
struct HaloCardInput {
    HaloRootKind kind = HaloRootKind::sent;
    std::optional<HaloSurface> surface;
    HaloAnswers answers;
    bool savedReceipt = false;
    std::optional<HaloStopStage> stopStage;
    int stopElapsedSeconds = 0;
    bool isCalendarMeeting = false;
    // The auto-stop note's line.
    std::string autoStopReason;
    bool pauseEnabled = false;
    HaloWindowState* windowState = nullptr;
    HaloLiveValues* live = nullptr;
    // The onboarding's step holder for this appearance of the onboarding card.
    std::shared_ptr<HaloOnboardingBox> onboardingBox;
};

}  // namespace ruzovired
