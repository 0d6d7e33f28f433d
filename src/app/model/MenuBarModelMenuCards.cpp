/*
 * Turns presses on the Halo menu's meeting entries into changes of the one surface held in
 * haloSurface_. Each handler looks the meeting up afresh, through nextMeetingRow() or the current
 * rows, because the menu shows what was true when it opened. The two direct record handlers only
 * put up an offer card from consentGate_. The card handlers first bring the nudge back with
 * showHaloCardAgain() and then act as if it had been pressed on the Halo itself.
 */
#include <algorithm>

#include "halo/cards/meeting/HaloMeetingCardTexts.h"
#include "model/HaloMenuActionsTable.h"
#include "model/MenuBarModel.h"
#include "model/arming/MeetingNudge.h"
#include "model/recording/ConsentGate.h"

namespace ruzovired {

// The status menu's meeting actions answer on the Halo's cards; each "expecting" one refuses when
// the meeting moved while the menu was open.
bool MenuBarModel::recordMeetingFromHaloMenu(const std::string& expecting) {
    const auto next = nextMeetingRow();
    // A meeting that is no longer next and one the gate makes no offer for both end as an empty
    // card, so one refusal covers them.
    const auto card =
        next && next->meetingExternalId == expecting ? consentGate_->offerCard(*next) : std::nullopt;
    if (!card) {
        setLastError(std::string(menuChangedSentence));
        return false;
    }
    // A countdown on the Halo stays up and the press still counts as handled; showing the offer
    // would replace it.
    if (haloSurface_ && haloSurface_->get<HaloCountdown>())
        return true;
    showHaloSurface(HaloSurface(*card), LogEvent::HaloSurfaceReason::menu);
    return true;
}

bool MenuBarModel::recordChosenMeetingFromHaloMenu(const std::string& meetingExternalId) {
    const auto rows = meetings_.rows();
    // Any listed row will do here, not just the next one.
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const UpcomingMeetingRow& candidate) {
        return candidate.meetingExternalId == meetingExternalId;
    });
    auto card = row != rows.end() ? consentGate_->offerCard(*row) : std::nullopt;
    if (!card) {
        setLastError(std::string(menuChangedSentence));
        return false;
    }
    if (haloSurface_ && haloSurface_->get<HaloCountdown>())
        return true;
    card->chosenFromMenu = true;
    showHaloSurface(HaloSurface(std::move(*card)), LogEvent::HaloSurfaceReason::chosen);
    return true;
}

// Shows lastError_ on the next meeting's offer card, so the error has to be set before this is
// called. False means that no card was placed.
bool MenuBarModel::showHaloMenuRefusal() {
    const auto next = nextMeetingRow();
    auto card = next ? consentGate_->offerCard(*next) : std::nullopt;
    if (!card || !HaloSurface::refusalMayTakeSlot(haloSurface_))
        return false;
    card->refusal = lastError_;
    setHaloSurface(HaloSurface(std::move(*card)));
    return true;
}

bool MenuBarModel::skipMeetingFromHaloMenu(const std::string& expecting) {
    const auto next = nextMeetingRow();
    if (!next || next->meetingExternalId != expecting) {
        setLastError(std::string(menuChangedSentence));
        return false;
    }
    if (haloSurface_ && haloSurface_->meetingExternalId() == expecting) {
        // This test has to come before answerHaloNudge(), which empties haloSurface_ and with it
        // the sign that a pre-roll is running.
        if (haloSurface_->get<HaloCountdown>())
            consentGate_->stopPreRoll();
        answerHaloNudge();
    }
    skipNextMeeting();
    return true;
}

void MenuBarModel::showHaloCardAgain() {
    const auto next = nextMeetingRow();
    if (!next)
        return;
    // The candidate below is asked for without dismissed cards, so the dismissal must be forgotten
    // first or this meeting would yield none.
    meetingNudge_->forgetDismissal(next->meetingExternalId);
    if (haloSurface_ &&
        haloSurface_->pollAuthority().kind() != HaloSurface::PollAuthority::Case::recomputable)
        return;
    if (const auto nudge = meetingNudge_->candidate(pollClockNow(), next, false))
        setHaloSurface(HaloSurface(*nudge));
}

void MenuBarModel::cardPrimaryFromHaloMenu() {
    showHaloCardAgain();
    // Read only after showHaloCardAgain(), which may replace the surface and would leave an
    // earlier pointer dangling.
    const auto* nudge = haloSurface_ ? haloSurface_->get<HaloNudge>() : nullptr;
    if (!nudge)
        return;
    if (HaloMeetingCardTexts::primary(nudge->hasJoinLink, nudge->inCall, nudge->provider).joins)
        joinFromHaloNudge();
    else
        recordFromHaloNudge();
}

void MenuBarModel::recordWithoutJoiningFromHaloMenu() {
    showHaloCardAgain();
    if (haloSurface_ && haloSurface_->get<HaloNudge>())
        recordFromHaloNudge();
}

}  // namespace ruzovired
