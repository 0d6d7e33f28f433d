/*
 * Calls the status menu flow directly with the meeting ids a menu would have shown, then checks
 * the Halo surface, the logged surface events and the returned flags. The ids matter because the
 * meetings can change while a menu is open: an action on a meeting that is no longer the next one
 * returns false. Steps within a test build on the surface left by the step before, so their order
 * can't be changed freely.
 */
#include "app/model/HaloFlowsFixture.h"
#include "halo/HaloModel.h"
#include "model/HaloMenuActionsTable.h"
#include "model/ModelFlowMap.h"
#include "model/arming/MeetingNudge.h"
#include "model/menu/StatusMenuFlow.h"
#include "model/recording/ConsentGate.h"
#include "model/services/ServerStack.h"

namespace ruzovired::testing {
namespace {

using SurfaceKind = LogEvent::HaloSurfaceKind;
using SurfaceReason = LogEvent::HaloSurfaceReason;

class MenuBarModelMenuCards : public HaloFlowsFixture {
  protected:
    // Each test calls this first. Since m-1 starts in 60 s and m-2 in 1800 s, m-1 is the next
    // meeting and its card is up after the poll.
    void menuMeetings() {
        buildHalo();
        auto first = meeting("m-1", 60);
        first.conferencingUrl = "https://meet.example/m-1";
        poll({first, meeting("m-2", 1800)});
    }
};

TEST_F(MenuBarModelMenuCards, TheMenusRecordActionsOpenTheMeetingsCardUnlessTheMeetingMoved) {
    menuMeetings();
    // m-2 is a known meeting but not the next one, so the action is refused and explained. It must
    // not quietly ask about m-1 instead.
    EXPECT_FALSE(model->statusMenu().recordMeetingFromHaloMenu("m-2"));
    EXPECT_EQ(model->lastError(), std::string(menuChangedSentence));

    EXPECT_TRUE(model->statusMenu().recordMeetingFromHaloMenu("m-1"));
    ASSERT_TRUE(shownAs<HaloConsent>());
    EXPECT_FALSE(shownAs<HaloConsent>()->chosenFromMenu);
    EXPECT_EQ(shownEvents().back(), LogEvent::haloSurfaceShown(SurfaceKind::consent, SurfaceReason::menu));

    // Clears the first consent card so that the next one is a new showing with its own log event.
    model->setHaloSurface(std::nullopt);
    EXPECT_TRUE(model->statusMenu().recordChosenMeetingFromHaloMenu("m-2"));
    const auto* chosen = shownAs<HaloConsent>();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->meetingExternalId, "m-2");
    EXPECT_TRUE(chosen->chosenFromMenu);
    EXPECT_EQ(shownEvents().back(), LogEvent::haloSurfaceShown(SurfaceKind::consent, SurfaceReason::chosen));
    // m-9 was in no poll, so there is nothing to ask about. The card for m-2 stays up, and the
    // next step answers it.
    EXPECT_FALSE(model->statusMenu().recordChosenMeetingFromHaloMenu("m-9"));

    model->halo().recordFromHaloConsent(clockNow);
    ASSERT_TRUE(shownAs<HaloCountdown>());
    // The call succeeds, yet the countdown already running for m-2 keeps the surface and is not
    // replaced by a card for m-1.
    EXPECT_TRUE(model->statusMenu().recordMeetingFromHaloMenu("m-1")) << "a countdown keeps counting";
    EXPECT_TRUE(shownAs<HaloCountdown>());

    // Held in one variable so that begin() and end() belong to the same vector.
    const auto events = shownEvents();
    EXPECT_NE(std::find(events.begin(), events.end(),
                        LogEvent::haloSurfaceShown(SurfaceKind::consent, SurfaceReason::chosen)),
              events.end());
}

TEST_F(MenuBarModelMenuCards, SkippingFromTheMenuEndsTheMeetingsCountdown) {
    menuMeetings();
    // Takes the card from nudge to consent to countdown, the state in which a skip has something
    // to cancel.
    model->halo().recordFromHaloNudge();
    model->halo().recordFromHaloConsent(clockNow);
    ASSERT_TRUE(model->flowMap().consentGate().preRollRunning());

    EXPECT_TRUE(model->statusMenu().skipMeetingFromHaloMenu("m-1"));
    settle();

    EXPECT_FALSE(model->flowMap().consentGate().preRollRunning());
    EXPECT_TRUE(model->flowMap().meetingNudge().answered("m-1"));
    ASSERT_TRUE(model->flowMap().serverStack().consentStore()->decision("m-1"));
    EXPECT_EQ(model->flowMap().serverStack().consentStore()->decision("m-1")->outcome, ConsentOutcome::skip);
    // With m-1 skipped, m-2 is next, so the same id is now out of date and the second skip is
    // refused.
    EXPECT_FALSE(model->statusMenu().skipMeetingFromHaloMenu("m-1")) << "the next meeting is another now";
}

TEST_F(MenuBarModelMenuCards, ADismissedCardComesBackAndItsPrimaryJoins) {
    menuMeetings();
    model->halo().dismissHaloMeetingCard();
    ASSERT_FALSE(model->haloSurface());

    model->statusMenu().cardPrimaryFromHaloMenu();

    EXPECT_EQ(openedURLs, std::vector<std::string>{"https://meet.example/m-1"});
    // Acting on the card from the menu also lifts the dismissal, so the meeting no longer counts
    // as put away.
    EXPECT_FALSE(model->flowMap().meetingNudge().dismissed("m-1"));
    ASSERT_TRUE(shownAs<HaloConsent>()) << "joined, then asked to record";
}

TEST_F(MenuBarModelMenuCards, ARefusalGoesOnTheNextMeetingsCardWhereTheSlotAllows) {
    menuMeetings();
    model->setLastError("Orvik will ask again when this card closes.");
    // The text comes from the model's last error, so that has to be set before the call.
    EXPECT_TRUE(model->statusMenu().showHaloMenuRefusal());
    const auto* card = shownAs<HaloConsent>();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->refusal, "Orvik will ask again when this card closes.");

    // A recording holds the slot, so the refusal can't be placed on a card and the caller learns
    // that from the false result.
    model->setHaloSurface(HaloSurface(HaloRecording{"m-1"}));
    EXPECT_FALSE(model->statusMenu().showHaloMenuRefusal());
}

}  // namespace
}  // namespace ruzovired::testing
