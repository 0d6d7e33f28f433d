/*
 * Covers the nudge for an upcoming meeting: when it is due, what its card shows, and what
 * recording, joining and dismissing do. The nudge itself remembers which meetings were answered or
 * dismissed, while the surface on show, the pending consent and the log of actions live in the
 * scripted model. Tests put a card on the model's surface, call the nudge, then read the surface,
 * the log and the two marks. Tests that run through a table of marks or answers make a fresh nudge
 * per case, since those marks would otherwise carry over.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "model/arming/MeetingNudge.h"
#include "model/doubles/ScriptedMeetingNudgeModel.h"

namespace ruzovired::testing {
namespace {

using Instant = MeetingNudge::Instant;
using Lines = std::vector<std::string>;

// The nudge on its own, over a scripted model: an armed health, one polled meeting ten minutes out
// unless a test moves it, and a clock the test holds still.
class MeetingNudgeTest : public ::testing::Test {
  protected:
    // One meeting is polled from the outset, starting 60 seconds after `base`; tests reach it
    // through `model.meetings.front()`.
    MeetingNudgeTest() { model.meetings = {polled("m-1", 60)}; }

    Instant at(double seconds) const {
        return base + std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(seconds));
    }

    RuzoviredMeeting polled(const std::string& id, double startsIn) const {
        RuzoviredMeeting meeting;
        meeting.externalId = id;
        meeting.title = "Planning";
        meeting.startsAt = at(startsIn);
        meeting.endsAt = at(startsIn + 1800);
        return meeting;
    }

    // An untitled meeting becomes a row with an empty title, as the row's title takes a plain
    // string.
    UpcomingMeetingRow row(const RuzoviredMeeting& meeting) const {
        UpcomingMeetingRow shaped;
        shaped.meetingExternalId = meeting.externalId;
        shaped.title = meeting.title.value_or("");
        shaped.startsAt = meeting.startsAt;
        shaped.endsAt = meeting.endsAt;
        return shaped;
    }

    // The nudge of m-1 on the Halo.
    void showNudge() {
        // Places the card on the surface directly, without asking whether it is due, so it can be
        // shown again after an answer. No end is given, and the time passed in is `base`.
        model.surface = HaloSurface(nudge.cornerCardModel("m-1", "Planning", at(60), {}, base));
    }

    const Instant base{std::chrono::seconds(1'800'000'000)};
    // Declared ahead of `nudge`, which is constructed from it and must be destroyed first.
    ScriptedMeetingNudgeModel model;
    MeetingNudge nudge{model};
};

// An answer outweighs everything: the answered case asks for dismissed cards too and still gets
// none. A dismissal gives way when dismissed cards are asked for.
TEST_F(MeetingNudgeTest, TheNudgeIsDueWhileArmedUnlessAnsweredOrUnlessAskedDismissed) {
    const struct {
        const char* name;
        bool armed;
        bool answered;
        bool dismissed;
        bool includingDismissed;
        bool due;
    } cases[] = {
        {"armed", true, false, false, false, true},
        {"not armed", false, false, false, false, false},
        {"answered", true, true, false, true, false},
        {"dismissed", true, false, true, false, false},
        {"dismissed, asked including dismissed cards", true, false, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeetingNudge fresh(model);
        model.armed = c.armed;
        if (c.answered)
            fresh.markAnswered("m-1");
        if (c.dismissed)
            fresh.markDismissed("m-1");
        EXPECT_EQ(fresh.candidate(base, row(model.meetings.front()), c.includingDismissed).has_value(),
                  c.due);
    }
}

TEST_F(MeetingNudgeTest, TheCardShowsThisComputersTimesAndOnlyAWebLinkJoins) {
    const struct {
        const char* name;
        std::optional<std::string> link;
        bool joins;
    } cases[] = {
        {"https", "https://meet.example.com/abc", true},
        {"http in capitals", "HTTP://meet.example.com/abc", true},
        {"an application link", "zoommtg://zoom.us/join?confno=1", false},
        {"no link", std::nullopt, false},
    };
    model.skew = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.meetings.front().conferencingUrl = c.link;
        // With a skew of 30 the feed's start of 60 is shown as 30 and its end of 1860 as 1830. The
        // countdown uses the feed's own times instead: a start at 60 against a poll time of 30
        // leaves 30 seconds.
        const auto card = nudge.cornerCardModel("m-1", "Planning", at(60), at(1860), at(30));
        EXPECT_EQ(card.hasJoinLink, c.joins);
        EXPECT_EQ(nudge.joinURL("m-1").has_value(), c.joins);
        EXPECT_EQ(card.startsAt, at(30)) << "the feed's start less the skew";
        EXPECT_EQ(card.endsAt, at(1830));
        EXPECT_DOUBLE_EQ(card.secondsUntilStart, 30);
    }
}

// The order of choices matters. A consent pending for this very meeting reopens its gate; one
// pending for m-2 is passed over and the next meeting's card is shown; with neither, recording
// begins. The nudge is marked answered in that last case alone, as the others still wait for a
// decision.
TEST_F(MeetingNudgeTest, RecordingFromTheNudgeAnswersThePendingGateOrTheNextCardOrRecordsAtOnce) {
    const struct {
        const char* name;
        std::optional<std::string> pendingFor;
        bool nextCard;
        Lines lines;
        bool answered;
        bool consentShown;
    } cases[] = {
        {"a consent pending for the nudge's meeting", "m-1", true, {"reopen gate"}, false, false},
        {"a consent pending for another meeting", "m-2", true, {}, false, true},
        {"the next meeting has a card", std::nullopt, true, {}, false, true},
        {"no card: at once", std::nullopt, false, {"record next"}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new nudge per case, so the answered mark is known to come from this call to `record`.
        MeetingNudge fresh(model);
        model.lines.clear();
        model.surface = HaloSurface(fresh.cornerCardModel("m-1", "Planning", at(60), {}, base));
        model.pending = c.pendingFor ? std::optional(polled(*c.pendingFor, 60)) : std::nullopt;
        model.nextConsent =
            c.nextCard ? std::optional(HaloConsent{.meetingExternalId = "m-1"}) : std::nullopt;

        fresh.record();

        EXPECT_EQ(model.lines, c.lines);
        EXPECT_EQ(fresh.answered("m-1"), c.answered);
        EXPECT_EQ(model.surface && model.surface->get<HaloConsent>(), c.consentShown);
    }
}

TEST_F(MeetingNudgeTest, JoiningOpensTheWebLinkThenRecords) {
    // The default meeting has no link, so one is set here. The log's order shows the link being
    // opened before the recording is asked for.
    model.meetings.front().conferencingUrl = "https://meet.example.com/abc";
    showNudge();
    nudge.join();
    EXPECT_EQ(model.lines, (Lines{"open https://meet.example.com/abc", "record next"}));
}

TEST_F(MeetingNudgeTest, TheCardsAnswersEndItsQuestionButNeverARecording) {
    showNudge();
    // Closing the card clears the surface and marks it dismissed, but leaves the question
    // unanswered.
    nudge.dismissCard();
    EXPECT_TRUE(nudge.dismissed("m-1"));
    EXPECT_FALSE(nudge.answered("m-1"));
    EXPECT_FALSE(model.surface);

    showNudge();
    // Dismissing the nudge is an answer, unlike closing the card: it marks the meeting answered
    // and stops the pre-roll.
    nudge.dismiss();
    EXPECT_TRUE(nudge.answered("m-1"));
    EXPECT_EQ(model.lines, Lines{"stop pre-roll"});

    model.lines.clear();
    // With a recording on the surface the same call must leave everything alone: no pre-roll
    // stopped, no mark for m-2, and the surface still there.
    model.surface = HaloSurface(HaloRecording{.meetingExternalId = "m-2"});
    nudge.dismiss();
    EXPECT_TRUE(model.lines.empty());
    EXPECT_FALSE(nudge.answered("m-2"));
    EXPECT_TRUE(model.surface) << "a recording is never dismissed as a nudge";
}

// Asking for the card needs both a nudge on the surface and a matching meeting id; m-2 gets
// nothing while the card of m-1 is shown.
TEST_F(MeetingNudgeTest, TheCornerCardIsTheOneTheHaloShowsForThatMeeting) {
    EXPECT_FALSE(nudge.cornerCard("m-1")) << "nothing shown";
    showNudge();
    EXPECT_TRUE(nudge.cornerCard("m-1"));
    EXPECT_FALSE(nudge.cornerCard("m-2"));
}

}  // namespace
}  // namespace ruzovired::testing
