/*
 * Drives ConsentGate over a scripted model whose call log, shown surface and pending meeting the
 * tests read and set directly. An answer on the gate card of a waiting meeting confirms on the
 * next main-executor turn, an offered card counts down on the repeating timer before it commits,
 * and a meeting chosen by id commits straight away. The tests advance the timer and then drain the
 * main executor, in that order, to see a tick's effect. Refusals show at once, without a turn.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/doubles/ModelFakes.h"
#include "model/doubles/ScriptedConsentGateModel.h"
#include "model/recording/ConsentGate.h"
#include "support/doubles/ManualExecutor.h"

namespace ruzovired::testing {
namespace {

using Calls = std::vector<std::string>;
using Instant = ConsentGate::Instant;

RuzoviredMeeting meetingWithId(const std::string& id) {
    RuzoviredMeeting meeting;
    meeting.externalId = id;
    meeting.title = "Weekly " + id;
    return meeting;
}

// Uses the same id and title as meetingWithId, so the listed row and the polled meeting describe
// one meeting.
UpcomingMeetingRow rowFor(const std::string& id) {
    UpcomingMeetingRow row;
    row.meetingExternalId = id;
    row.title = "Weekly " + id;
    return row;
}

// The gate on its own, over a scripted model listing one meeting "m-1" that the last poll has; the
// main thread and the pre-roll timer are run by hand.
class ConsentGateTest : public ::testing::Test {
  protected:
    ConsentGateTest() {
        model.rows = {rowFor("m-1")};
        model.polled = {meetingWithId("m-1")};
    }
    ConsentGate::Dependencies dependencies() {
        // The clock reads clockNow when it is called, so a test can move time after the gate is
        // built.
        return ConsentGate::Dependencies{
            .mainExecutor = main, .now = [this] { return clockNow; }, .scheduleRepeating = timers.schedule()};
    }
    std::shared_ptr<ConsentGate> build() { return std::make_shared<ConsentGate>(dependencies(), model); }
    // Shows the gate for a meeting waiting for consent.
    void showGateFor(ConsentGate& gate, const std::string& id) {
        model.pending = meetingWithId(id);
        // The sync puts the card up; its calls are then dropped so that a test's list begins with
        // the answer itself.
        gate.sync();
        model.calls.clear();
    }

    // An hour past the default instant, so an answer time that was never filled in cannot pass for
    // this one.
    Instant clockNow = Instant{} + std::chrono::hours(1);
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    ManualScheduleRepeating timers;
    ScriptedConsentGateModel model;
};

TEST_F(ConsentGateTest, EachMissingCollaboratorIsRefusedAtConstruction) {
    auto withoutMain = dependencies();
    withoutMain.mainExecutor.reset();
    EXPECT_THROW(ConsentGate(std::move(withoutMain), model), std::invalid_argument);
    auto withoutClock = dependencies();
    withoutClock.now = nullptr;
    EXPECT_THROW(ConsentGate(std::move(withoutClock), model), std::invalid_argument);
    // The repeating timer is optional: a null one constructs without throwing, while a null
    // executor or clock does not.
    auto withoutTimer = dependencies();
    withoutTimer.scheduleRepeating = nullptr;
    EXPECT_NO_THROW(ConsentGate(std::move(withoutTimer), model));
}

TEST_F(ConsentGateTest, RecordOnTheGateConfirmsOnTheNextTurnOrShowsWhyItCannot) {
    const struct {
        const char* name;
        std::string pending;
        bool killSwitch;
        std::optional<std::string> starting;
        Calls atOnce;
        Calls afterTurn;
    } cases[] = {
        {"free: a meeting of the calendar is minted",
         "m-1",
         false,
         std::nullopt,
         {},
         {"clear pending", "mint m-1"}},
        {"free: an ad-hoc meeting is created first",
         "adhoc-1",
         false,
         std::nullopt,
         {},
         {"clear pending", "mint adhoc adhoc-1"}},
        {"the kill switch is on",
         "m-1",
         true,
         std::nullopt,
         {"surface", "error Recording is paused for your organization \u2014 ask an admin to re-enable it."},
         {}},
        {"another meeting is starting",
         "m-1",
         false,
         "m-2",
         {"surface", "error Already recording \u2014 stop the current recording first."},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned in place because the gate works on the fixture's own object; the new gate then
        // starts without state from the case before.
        model = ScriptedConsentGateModel{};
        const auto gate = build();
        showGateFor(*gate, c.pending);
        // Set after the card is up, so the refusal comes from the answer and not from showing the
        // gate.
        model.killSwitch = c.killSwitch;
        model.starting = c.starting;

        // When recording is free nothing happens yet and the confirmation waits for the drain
        // below. A refusal instead redraws the surface and reports its error before this returns.
        gate->recordFromCard(clockNow);
        EXPECT_EQ(model.calls, c.atOnce);
        if (!c.atOnce.empty()) {
            // A refusal keeps the gate card on show and carries the same sentence the model
            // reports as its last error.
            ASSERT_TRUE(model.shown && model.shown->get<HaloConsent>());
            EXPECT_EQ(model.shown->get<HaloConsent>()->refusal, model.lastError);
        }
        model.calls.clear();
        main->drain();
        EXPECT_EQ(model.calls, c.afterTurn);
    }
}

TEST_F(ConsentGateTest, ACardFromTheNudgeCountsDownThenCommitsAtTheAnswersInstant) {
    const auto gate = build();
    const Instant answeredAt = clockNow;
    model.shown = HaloSurface(*gate->offerCard(rowFor("m-1")));

    gate->recordFromCard(answeredAt);
    ASSERT_TRUE(gate->preRollRunning());
    // Moves the clock away from the answer, so a commit stamped with the current time would fail
    // the decidedAt check.
    clockNow += std::chrono::seconds(5);
    // The first tick leaves 2 and the second leaves 1; the third, after the loop, commits instead
    // of showing 0.
    for (const std::int64_t remaining : {2, 1}) {
        timers.advance(ConsentGate::preRollTickSeconds);
        main->drain();
        ASSERT_TRUE(model.shown && model.shown->get<HaloCountdown>());
        EXPECT_EQ(model.shown->get<HaloCountdown>()->remaining, remaining);
    }
    model.calls.clear();
    timers.advance(ConsentGate::preRollTickSeconds);
    main->drain();

    EXPECT_EQ(model.calls, (Calls{"answer nudge", "commit m-1"}));
    EXPECT_EQ(model.decidedAt, std::vector<Instant>{answeredAt});
    EXPECT_FALSE(gate->preRollRunning());
}

TEST_F(ConsentGateTest, ACountdownWhoseMeetingMovedOnOnlyClearsTheHalo) {
    const auto gate = build();
    model.shown = HaloSurface(*gate->offerCard(rowFor("m-1")));
    gate->recordFromCard(clockNow);
    // The row is skipped while the countdown runs, so the meeting no longer qualifies when the
    // count ends.
    model.rows.front().isSkipped = true;
    model.calls.clear();

    timers.advance(ConsentGate::preRollCount * ConsentGate::preRollTickSeconds);
    main->drain();

    // Three ticks give three surface calls, the last leaving nothing shown. Neither "answer nudge"
    // nor "commit m-1" appears, so the nudge is not marked answered for a recording that never
    // began.
    EXPECT_EQ(model.calls, (Calls{"surface", "surface", "surface"}));
    EXPECT_FALSE(model.shown);
}

TEST_F(ConsentGateTest, AClosedGateStaysClosedForItsMeetingUntilAnotherWaits) {
    const auto gate = build();
    showGateFor(*gate, "m-1");
    gate->close();
    EXPECT_EQ(gate->escapedId(), "m-1");
    EXPECT_FALSE(model.shown);

    // The escape is tied to the meeting's id: a change notice with m-1 still pending keeps it, and
    // m-2 becoming pending clears it.
    gate->pendingConsentChanged();
    EXPECT_EQ(gate->escapedId(), "m-1") << "the same meeting still waits";

    model.pending = meetingWithId("m-2");
    gate->pendingConsentChanged();
    EXPECT_FALSE(gate->escapedId());
}

TEST_F(ConsentGateTest, AChosenMeetingSkippedBeforeIsTakenBackThenCommitted) {
    const auto gate = build();
    model.rows.front().isSkipped = true;
    gate->recordChosenMeeting("m-1", clockNow);
    // Both calls are there without a tick or a drain. The skip is taken back first, so the commit
    // finds a meeting that is no longer skipped.
    EXPECT_EQ(model.calls, (Calls{"unskip m-1", "commit m-1"}));

    model.calls.clear();
    model.starting = "m-2";
    gate->recordChosenMeeting("m-1", clockNow);
    EXPECT_TRUE(model.calls.empty()) << "nothing records while another start runs";
}

}  // namespace
}  // namespace ruzovired::testing
