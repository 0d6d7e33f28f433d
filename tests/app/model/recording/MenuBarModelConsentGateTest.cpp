/*
 * Runs the consent gate inside a complete MenuBarModel, with polls, halo cards and answers passing
 * through the model's own flows and a loopback answering the mint path. A card opened from a nudge
 * leads to a countdown, while a card for a pending consent confirms without one. The outcome is
 * judged by the number of POSTs to the mint path, the decision in the consent store and the
 * surface on show. An answer that is refused or overtaken must add no POST.
 */
#include "app/model/HaloFlowsFixture.h"
#include "halo/HaloModel.h"
#include "model/ModelFlowMap.h"
#include "model/arming/MeetingNudge.h"
#include "model/halo/SurfaceChoice.h"
#include "model/recording/ConsentGate.h"
#include "model/services/ServerStack.h"

namespace ruzovired::testing {
namespace {

// The sentences are spelled out here and not taken from the gate, so a change of wording shows up
// as a failure.
constexpr const char* gatePaused =
    "Recording is paused for your organization \u2014 ask an admin to re-enable it.";
constexpr const char* gateBusy = "Already recording \u2014 stop the current recording first.";

class MenuBarModelConsentGate : public HaloFlowsFixture {
  protected:
    MenuBarModel& buildGate() {
        auto& built = buildHalo();
        // Gives the mint path a 200 answer up front, so a confirmed record has something to
        // complete with.
        answerWith("POST", mintPath,
                   std::make_shared<LoopbackAnswer>(LoopbackAnswer::json(200, mintAnswer())));
        return built;
    }
    // The next meeting's card, opened from its nudge.
    void openRowCard(const std::string& id = "m-1") {
        poll({meeting(id, 60), meeting("m-9", 7200)});
        // The nudge has to be up before its record action can open the card. A failed ASSERT
        // leaves only this helper, and the calling test carries on.
        ASSERT_TRUE(shownAs<HaloNudge>());
        model->halo().recordFromHaloNudge();
        ASSERT_TRUE(shownAs<HaloConsent>());
    }
    // A meeting under way whose consent is asked on the gate card.
    RuzoviredMeeting askAtTheGate() {
        const auto planned = meeting("m-1", -60);
        poll({planned});
        // Takes down whatever the poll put up, so a card found afterwards comes from the pending
        // consent.
        model->setHaloSurface(std::nullopt);
        model->setPendingConsent(planned);
        return planned;
    }
    // Checks the stored time as well as the outcome, because a countdown commits later than the
    // moment the user answered.
    void expectRecordDecidedAt(const std::string& id, Instant decidedAt) const {
        const auto stored = model->flowMap().serverStack().consentStore()->decision(id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->outcome, ConsentOutcome::record);
        EXPECT_EQ(stored->decidedAt, decidedAt);
    }
    // Gives nullopt when no countdown is shown, so comparing with 3, 2 or 1 fails cleanly instead
    // of reading through a null pointer.
    std::optional<std::int64_t> remaining() const {
        const auto* countdown = shownAs<HaloCountdown>();
        return countdown ? std::optional(countdown->remaining) : std::nullopt;
    }
};

TEST_F(MenuBarModelConsentGate, ARowCardCountsThreeTwoOneAndCommitsWithTheAnswersInstant) {
    buildGate();
    openRowCard();
    const Instant answeredAt = clockNow;

    model->halo().recordFromHaloConsent(answeredAt);
    // The count stands at 3 before any tick, then two ticks bring it to 2 and 1. No mint may have
    // gone out by then; the third tick sends it.
    EXPECT_EQ(remaining(), 3);
    tickPreRoll();
    EXPECT_EQ(remaining(), 2);
    tickPreRoll();
    EXPECT_EQ(remaining(), 1);
    EXPECT_EQ(requests("POST", mintPath), 0u);

    tickPreRoll();

    EXPECT_EQ(requests("POST", mintPath), 1u);
    EXPECT_FALSE(model->flowMap().consentGate().preRollRunning());
    EXPECT_TRUE(model->flowMap().meetingNudge().answered("m-1"));
    expectRecordDecidedAt("m-1", answeredAt);
}

TEST_F(MenuBarModelConsentGate, ACountdownReplacedByAnotherSurfaceEndsItsTimerAtTheNextTick) {
    buildGate();
    openRowCard();
    model->halo().recordFromHaloConsent(clockNow);
    // Replaces the countdown without telling the gate, which learns of it at the next tick.
    model->setHaloSurface(HaloSurface(HaloRecording{"m-1"}));
    tickPreRoll();
    EXPECT_FALSE(model->flowMap().consentGate().preRollRunning());
    // Checks the scheduler as well as the gate's own flag, so a timer left running behind a
    // cleared flag would be caught.
    EXPECT_EQ(repeatingTimers.running(), 0u);
    EXPECT_FALSE(shownAs<HaloCountdown>());
    EXPECT_EQ(requests("POST", mintPath), 0u);
}

TEST_F(MenuBarModelConsentGate, ACountdownWhoseMeetingIsNoLongerNextEndsWithoutAMint) {
    buildGate();
    openRowCard();
    model->halo().recordFromHaloConsent(clockNow);
    tickPreRoll();
    // Another meeting comes first now; the countdown's own card stays up because the panel shows
    // it for the promoted meeting only by the surface choice, which this poll does not reach.
    model->setMeetings(MeetingListState::checked({UpcomingMeetingRow{"m-0", "", "Earlier"}}));
    // The count went from 3 to 2 above, so these two ticks take it to 1 and then to its end. By
    // then m-0 heads the list, and the halo is cleared with no mint for m-1.
    tickPreRoll();
    tickPreRoll();

    EXPECT_FALSE(model->haloSurface());
    EXPECT_EQ(requests("POST", mintPath), 0u);
}

TEST_F(MenuBarModelConsentGate, TheGateCardConfirmsAtOnceOrStaysWithItsRefusal) {
    const struct {
        const char* name;
        bool killSwitch;
        bool anotherStart;
        std::optional<std::string> refusal;
    } cases[] = {
        {"free to record", false, false, std::nullopt},
        {"under the kill switch", true, false, gatePaused},
        {"while another start runs", false, true, gateBusy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Destroys the earlier model before building the next, so no pending meeting, kill switch
        // or starting id carries over.
        model.reset();
        buildGate();
        askAtTheGate();
        ASSERT_TRUE(shownAs<HaloConsent>());
        ASSERT_TRUE(shownAs<HaloConsent>()->answersConsentGate);
        // The obstacle is set once the card is up, so it is met by the answer and not by the
        // showing of the card.
        model->setKillSwitchOn(c.killSwitch);
        if (c.anotherStart)
            model->setStartingMeetingId("m-other");

        // Compared as a difference, so a mint from an earlier case does not count towards this
        // one.
        const auto mintsBefore = requests("POST", mintPath);
        model->halo().recordFromHaloConsent(clockNow);
        settle();

        if (!c.refusal) {
            EXPECT_EQ(requests("POST", mintPath), mintsBefore + 1);
            EXPECT_FALSE(model->pendingConsent());
            continue;
        }
        // A refusal loses nothing: the card stays with its reason, the model reports the same
        // sentence and the meeting is still pending, so it can be answered later.
        EXPECT_EQ(requests("POST", mintPath), mintsBefore);
        const auto* card = shownAs<HaloConsent>();
        ASSERT_TRUE(card);
        EXPECT_EQ(card->refusal, c.refusal);
        EXPECT_EQ(model->lastError(), c.refusal);
        EXPECT_TRUE(model->pendingConsent());
    }
}

TEST_F(MenuBarModelConsentGate, EscapeKeepsTheQuestionAndANewPendingMeetingAsksAgain) {
    buildGate();
    const auto first = meeting("m-1", -60);
    const auto second = meeting("m-2", -30);
    poll({first, second});
    model->setHaloSurface(std::nullopt);
    model->setPendingConsent(first);
    // Closing the gate is not an answer. The meeting stays pending and only its id is remembered
    // as escaped, which keeps the surface choice from raising the card again.
    model->halo().closeHaloConsentGate();

    EXPECT_FALSE(model->haloSurface());
    EXPECT_EQ(model->pendingConsent(), first);
    EXPECT_EQ(model->flowMap().consentGate().escapedId(), "m-1");
    model->flowMap().haloSurfaceChoice().update(clockNow, std::nullopt);
    EXPECT_FALSE(shownAs<HaloConsent>()) << "an escaped gate waits for the nudge or the menu";

    model->setPendingConsent(second);

    const auto* gate = shownAs<HaloConsent>();
    ASSERT_TRUE(gate);
    EXPECT_EQ(gate->meetingExternalId, "m-2");
    EXPECT_FALSE(model->flowMap().consentGate().escapedId());
    // Only the meeting now waiting can be reopened: m-2 is pending, while m-1 was replaced and is
    // turned down.
    EXPECT_TRUE(model->flowMap().consentGate().reopen("m-2"));
    EXPECT_FALSE(model->flowMap().consentGate().reopen("m-1"));
}

TEST_F(MenuBarModelConsentGate, EveryAssignmentOfThePendingMeetingShowsTheGateAgain) {
    struct Case {
        const char* name;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"the same meeting again", "Planning"},
        {"a later copy with a new title", "Moved planning"},
    };
    buildGate();
    auto planned = askAtTheGate();
    ASSERT_TRUE(shownAs<HaloConsent>());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the card down without closing the gate through closeHaloConsentGate, so assigning
        // the same meeting raises it again. After an escape the same id would stay closed.
        model->setHaloSurface(std::nullopt);

        // Only the title changes between rounds; the id stays m-1, and the card must show the copy
        // assigned last.
        planned.title = c.title;
        model->setPendingConsent(planned);

        const auto* gate = shownAs<HaloConsent>();
        ASSERT_TRUE(gate) << "the card closed meanwhile comes back";
        EXPECT_EQ(gate->meetingExternalId, "m-1");
        EXPECT_EQ(gate->title, c.title);
        EXPECT_EQ(model->pendingConsent(), planned);
    }
}

TEST_F(MenuBarModelConsentGate, AGateWithdrawnElsewhereClosesAndARecordOnItOnlyClears) {
    buildGate();
    const auto planned = askAtTheGate();
    ASSERT_TRUE(shownAs<HaloConsent>());
    model->setPendingConsent(std::nullopt);
    EXPECT_FALSE(model->haloSurface());

    HaloConsent stale = model->flowMap().consentGate().gateCard(planned);
    // Puts the old card back by hand, as if an answer arrived after the question was withdrawn.
    // With nothing pending, the record only clears the halo.
    model->setHaloSurface(HaloSurface(stale));
    model->halo().recordFromHaloConsent(clockNow);
    settle();
    EXPECT_FALSE(model->haloSurface());
    EXPECT_EQ(requests("POST", mintPath), 0u);
}

TEST_F(MenuBarModelConsentGate, ASkippedChosenMeetingIsUnskippedBeforeItsCommit) {
    buildGate();
    poll({meeting("m-1", 600), meeting("m-2", 1200)});
    decide("m-2", ConsentOutcome::skip);
    HaloConsent chosen = *model->flowMap().consentGate().offerCard(UpcomingMeetingRow{"m-2", "", "Planning"});
    // m-2 is second in the list, at 1200 against 600 for m-1. With the card marked as chosen from
    // the menu, the countdown still mints for it.
    chosen.chosenFromMenu = true;
    model->setHaloSurface(HaloSurface(chosen));
    const Instant answeredAt = clockNow;

    model->halo().recordFromHaloConsent(answeredAt);
    tickPreRoll();
    tickPreRoll();
    tickPreRoll();

    EXPECT_EQ(requests("POST", mintPath), 1u);
    // The store held a skip for m-2 from decide above; it must now hold a record with the answer's
    // instant.
    expectRecordDecidedAt("m-2", answeredAt);
}

TEST_F(MenuBarModelConsentGate, SkipOnACardAnswersItsOwnQuestion) {
    buildGate();
    openRowCard();
    model->halo().skipFromHaloConsent();
    settle();
    ASSERT_TRUE(model->flowMap().serverStack().consentStore()->decision("m-1"));
    EXPECT_EQ(model->flowMap().serverStack().consentStore()->decision("m-1")->outcome, ConsentOutcome::skip);
    EXPECT_TRUE(model->flowMap().meetingNudge().answered("m-1"));

    // The second half skips on a gate card, where the pending consent has to go as well. It is
    // checked without settling, because the question, the surface and the stored decision change
    // before the call returns.
    const auto other = meeting("m-2", -60);
    poll({other});
    model->setHaloSurface(std::nullopt);
    model->setPendingConsent(other);
    model->halo().skipFromHaloConsent();
    EXPECT_FALSE(model->pendingConsent());
    EXPECT_FALSE(model->haloSurface());
    ASSERT_TRUE(model->flowMap().serverStack().consentStore()->decision("m-2"));
    EXPECT_EQ(model->flowMap().serverStack().consentStore()->decision("m-2")->outcome, ConsentOutcome::skip);
}

}  // namespace
}  // namespace ruzovired::testing
