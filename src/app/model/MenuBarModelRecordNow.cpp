#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"

namespace ruzovired {

// The refusal goes on the call-consent card only where a refusal may take the slot, or where an
// unplanned call's card shows already; elsewhere the menu reports it.
bool MenuBarModel::recordNowFromHaloShowingRefusal(Instant now) {
    if (deps_.flows->recordNowFromHalo(now))
        return true;
    const auto refusal = deps_.flows->adhocRecordingRefusalSentence();
    if (!refusal)
        return true;
    const bool callShows = haloSurface_ && haloSurface_->unplannedCallId();
    if (!HaloSurface::refusalMayTakeSlot(haloSurface_) && !callShows)
        return false;
    HaloCallConsent card{Uuid::random(), std::nullopt,       now,   std::nullopt,
                         std::nullopt,   signedInIdentity(), false, false};
    if (const auto* offer = haloSurface_ ? haloSurface_->get<HaloCallOffer>() : nullptr) {
        card.callId = offer->callId;
        card.platform = offer->platform;
        card.fromOffer = true;
        card.duringMeeting = offer->duringMeeting;
    } else if (const auto* shown = haloSurface_ ? haloSurface_->get<HaloCallConsent>() : nullptr) {
        card = *shown;
    }
    card.refusal = refusal;
    setHaloSurface(HaloSurface(std::move(card)));
    return true;
}

}  // namespace ruzovired
