/*
 * Drives the reminder flow through renewals that succeed, fail, get overtaken or are reset, and
 * checks which notices come out. The fixture scripts the inputs, and two hand-drained executors
 * stand in for the background and the main thread, so a test can stop between a renewal's run and
 * the handling of its end. What the flow places is collected in the fixture's lists through the
 * notice hooks. Draining order matters: background, then main, then the notices queue.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "auth/RefreshError.h"
#include "health/HealthReason.h"
#include "model/doubles/ScriptedReminderInputs.h"
#include "model/reminders/PreMeetingReminders.h"
#include "support/doubles/ManualExecutor.h"

namespace ruzovired::testing {
namespace {

using std::chrono::seconds;

// The reminders on their own, over scripted inputs: a meeting five minutes ahead whose token lapses
// during it, so every pass renews the sign-in on the background before the reminder.
class PreMeetingRemindersRenewal : public ::testing::Test {
  protected:
    using Instant = PreMeetingReminders::Instant;

    // The token lapses at 900 s, after the start at 300 s and before the end at 2100 s, which is
    // what makes a pass renew. The missing microphone permission gives the check a line of its
    // own, so there is a reminder even when the renewal succeeds.
    PreMeetingRemindersRenewal() {
        RuzoviredMeeting meeting;
        meeting.externalId = "m1";
        meeting.startsAt = now + seconds(300);
        meeting.endsAt = now + seconds(2100);
        inputs.polled["m1"] = meeting;
        inputs.check = PreMeetingCheckResult::evaluate(std::vector{HealthReason::micPermissionMissing});
        inputs.expiry = now + seconds(900);
        inputs.renewal = [this] { ++renewals; };
        inputs.toRemind = {"m1"};
    }

    // The place hook appends to the fixture's lists, which outlive a single flow, so a test that
    // makes several flows clears them between cases. The removal hook records nothing.
    std::shared_ptr<PreMeetingReminders> makeFlow() {
        auto made = std::make_shared<PreMeetingReminders>(main, background, inputs);
        made->setNoticeHooks(
            [this](const std::string& id, const std::vector<std::string>& lines) {
                placed.push_back(id);
                placedLines.push_back(lines);
            },
            [](const std::string&) {});
        return made;
    }

    UpcomingMeetingRow row() const {
        UpcomingMeetingRow ahead;
        ahead.meetingExternalId = "m1";
        ahead.startsAt = now + seconds(300);
        ahead.endsAt = now + seconds(2100);
        return ahead;
    }

    // The renewal runs, then its end reaches the main thread, then the notices go out.
    void settle() {
        background->drain();
        main->drain();
        inputs.notices->drain();
    }

    // A fixed instant rather than a clock reading, so the offsets from it are the same in each
    // run.
    const Instant now = Instant{} + std::chrono::hours(24 * 365 * 56);
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualExecutor> background = std::make_shared<ManualExecutor>();
    ScriptedReminderInputs inputs;
    int renewals = 0;
    std::vector<std::string> placed;
    std::vector<std::vector<std::string>> placedLines;
    // Declared last because makeFlow uses the executors and inputs above. It also runs before the
    // constructor's body, so the flow has to see inputs that are filled in afterwards.
    std::shared_ptr<PreMeetingReminders> flow = makeFlow();
};

TEST_F(PreMeetingRemindersRenewal, ARenewalEndsInAReminderOnlyWhileItsMeetingIsStillAhead) {
    enum class Meanwhile { nothing, anotherMeetingAhead, flowGone };
    const struct {
        const char* name;
        Meanwhile meanwhile;
        std::vector<std::string> placed;
    } cases[] = {
        {"still ahead", Meanwhile::nothing, {"orvik.pre-meeting-reminder.m1"}},
        {"another meeting ahead", Meanwhile::anotherMeetingAhead, {}},
        {"the flow gone", Meanwhile::flowGone, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        placed.clear();
        inputs.toRemind = {"m1"};
        flow = makeFlow();
        flow->remindAhead(row(), now);
        EXPECT_EQ(inputs.notices->pending(), 0u) << "the reminder waits for the renewal";

        // Only the renewal runs here. Its end still waits for the main thread, and the changes
        // below fall into that gap.
        background->drain();
        if (c.meanwhile == Meanwhile::anotherMeetingAhead)
            inputs.toRemind.clear();
        // Drops the fixture's reference to the flow; draining the queued end afterwards must place
        // nothing and touch no dead object.
        if (c.meanwhile == Meanwhile::flowGone)
            flow.reset();
        settle();

        EXPECT_EQ(placed, c.placed);
    }
}

TEST_F(PreMeetingRemindersRenewal,
       ARenewalDroppedWhileAnotherMeetingWasAheadStartsAgainWhenItsMeetingReturns) {
    flow->remindAhead(row(), now);
    background->drain();
    inputs.toRemind.clear();
    settle();
    ASSERT_EQ(renewals, 1);

    inputs.toRemind = {"m1"};
    flow->remindAhead(row(), now);
    settle();

    EXPECT_EQ(renewals, 2);
    EXPECT_EQ(placed, std::vector<std::string>{"orvik.pre-meeting-reminder.m1"});
    EXPECT_EQ(inputs.redrives, 1) << "the uploads are re-driven once per meeting";
}

TEST_F(PreMeetingRemindersRenewal, TheRenewalsOutcomeIsTheReminderOfItsOneRun) {
    const std::string micLine(userFacingSentence(HealthReason::micPermissionMissing));
    const struct {
        const char* name;
        std::function<void()> renewal;
        std::vector<std::string> lines;
    } cases[] = {
        {"renewed", [] {}, {micLine}},
        {"a transient failure",
         [] { throw RefreshError::unreachable("offline"); },
         {micLine,
          "Couldn't renew this computer's sign-in \u2014 check your connection before the meeting."}},
        {"a failure needing repair",
         [] { throw RefreshError::rejected("revoked"); },
         {micLine, std::string(userFacingSentence(HealthReason::repairRequired))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        renewals = 0;
        placedLines.clear();
        // Counts before calling the case's renewal, so a run that throws is counted too.
        inputs.renewal = [this, renew = c.renewal] {
            ++renewals;
            renew();
        };
        flow = makeFlow();
        flow->remindAhead(row(), now);
        // The second pass arrives while the first renewal is still queued; it must neither start
        // another nor place a reminder without the outcome.
        flow->remindAhead(row(), now);
        main->drain();
        EXPECT_EQ(inputs.notices->pending(), 0u) << "held back while the renewal runs";

        settle();

        EXPECT_EQ(renewals, 1);
        EXPECT_EQ(placedLines, std::vector<std::vector<std::string>>{c.lines});
    }
}

TEST_F(PreMeetingRemindersRenewal, ARenewalEndingAfterAResetLeavesNothingBehind) {
    flow->remindAhead(row(), now);

    // This resets the flow's own state, not the pointer. The renewal already queued still runs,
    // hence the count of 1, but its end is ignored.
    flow->reset();
    settle();

    EXPECT_EQ(renewals, 1);
    EXPECT_TRUE(placed.empty());
    flow->remindAhead(row(), now);
    settle();
    EXPECT_EQ(renewals, 2) << "no outcome was kept, so the renewal starts again";
    EXPECT_EQ(placed, std::vector<std::string>{"orvik.pre-meeting-reminder.m1"});
}

}  // namespace
}  // namespace ruzovired::testing
