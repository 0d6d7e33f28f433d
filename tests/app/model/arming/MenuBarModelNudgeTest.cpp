/*
 * Checks when the nudge before a meeting is due, what its card shows and what each answer does to
 * it. Some cases ask the nudge flow directly with a hand-made row and a chosen time; others poll a
 * meeting and look at the surface the Halo shows. Being due depends on the health state as well as
 * on time, and the dismissed and answered marks are kept by meeting id. Joining or recording from
 * the nudge leads on to the consent card.
 */
#include "app/model/HaloFlowsFixture.h"
#include "halo/HaloModel.h"
#include "health/PreMeetingCheckResult.h"
#include "model/ModelFlowMap.h"
#include "model/arming/MeetingNudge.h"
#include "model/menu/StatusMenuFlow.h"
#include "model/polling/PollOutcomes.h"
#include "model/recording/ConsentGate.h"

namespace ruzovired::testing {
namespace {

class MenuBarModelNudge : public HaloFlowsFixture {
  protected:
    // Offsets are seconds from the fixture's starting time, negative for the past. Without
    // `endsIn` the row has no end, which makes the nudge use an hour after the start instead.
    UpcomingMeetingRow nudgeRow(double startsIn, std::optional<double> endsIn) {
        UpcomingMeetingRow row;
        row.meetingExternalId = "m-1";
        row.title = "Planning";
        row.startsAt = at(startsIn);
        if (endsIn)
            row.endsAt = at(*endsIn);
        return row;
    }
};

TEST_F(MenuBarModelNudge, TheNudgeIsDueFromTwoMinutesBeforeTheStartUntilTheEnd) {
    // The window includes its first moment and excludes its last: 120 s before the start is due,
    // the end itself is not. A meeting that began at -600 without an end runs out at -600 + 3600 =
    // 3000, so it is due at 2999 and no longer at 3000.
    const struct {
        const char* name;
        double startsIn;
        std::optional<double> endsIn;
        double askedAfter;
        bool due;
    } cases[] = {
        {"starting in 121 s", 121, 1921, 0, false},
        {"starting in 120 s", 120, 1920, 0, true},
        {"begun ten minutes ago without an end", -600, std::nullopt, 0, true},
        {"without an end, a second before the hour is out", -600, std::nullopt, 2999, true},
        {"without an end, once the hour is out", -600, std::nullopt, 3000, false},
        {"at its end", -1800, 0, 0, false},
    };
    buildHalo();
    // Without the armed state no row would be due, and the time limits could not be told apart.
    health->health()->goArmed(PreMeetingCheckResult::evaluate({}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto row = nudgeRow(c.startsIn, c.endsIn);
        EXPECT_EQ(model->flowMap().meetingNudge().candidate(at(c.askedAfter), row, false).has_value(), c.due);
    }
}

TEST_F(MenuBarModelNudge, NoNudgeUnlessArmedAndNeitherAnsweredNorDismissed) {
    buildHalo();
    // Starting in 60 s, the row is inside the window throughout, so a missing candidate comes from
    // the state just changed and not from the time.
    const auto row = nudgeRow(60, 1860);
    health->health()->goIdle();
    EXPECT_FALSE(model->flowMap().meetingNudge().candidate(clockNow, row, false)) << "not armed";
    health->health()->goArmed(PreMeetingCheckResult::evaluate({}));
    model->flowMap().meetingNudge().markDismissed("m-1");
    EXPECT_FALSE(model->flowMap().meetingNudge().candidate(clockNow, row, false));
    EXPECT_TRUE(model->flowMap().meetingNudge().candidate(clockNow, row, true))
        << "asked for including dismissed cards";
    // An answer is stronger than a dismissal: the flag that brings a dismissed card back does not
    // bring back an answered one.
    model->flowMap().meetingNudge().markAnswered("m-1");
    EXPECT_FALSE(model->flowMap().meetingNudge().candidate(clockNow, row, true));
}

TEST_F(MenuBarModelNudge, OnlyAWebJoinLinkIsOpenedThenTheMeetingIsAskedFor) {
    // The scheme is matched without regard to case, and a link with no scheme does not count as a
    // web link. The meeting is still asked for when nothing is opened.
    const struct {
        const char* link;
        bool joins;
    } cases[] = {
        {"HTTPS://meet.example/x", true},
        {"http://meet.example/x", true},
        {"zoommtg://x", false},
        {"meet.example/x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        // The row before ended on a consent card, so each link gets a new model and an empty list
        // of opened addresses.
        model.reset();
        openedURLs.clear();
        buildHalo();
        auto planned = meeting("m-1", 60);
        planned.conferencingUrl = c.link;
        poll({planned});
        // Read before the join, which replaces the nudge with the consent card.
        const auto* nudge = shownAs<HaloNudge>();
        ASSERT_TRUE(nudge);
        EXPECT_EQ(nudge->hasJoinLink, c.joins);

        model->halo().joinFromHaloNudge();

        EXPECT_EQ(openedURLs, c.joins ? std::vector<std::string>{c.link} : std::vector<std::string>{});
        const auto* consent = shownAs<HaloConsent>();
        ASSERT_TRUE(consent) << "the record path follows the join";
        EXPECT_EQ(consent->meetingExternalId, "m-1");
        // No gate was pending here, so the card stands on its own. The next test has a pending
        // gate and expects the opposite.
        EXPECT_FALSE(consent->answersConsentGate);
    }
}

TEST_F(MenuBarModelNudge, RecordingFromTheNudgeAnswersAPendingGateOnItsOwnCard) {
    buildHalo();
    const auto planned = meeting("m-1", 60);
    poll({planned});
    ASSERT_TRUE(shownAs<HaloNudge>());
    model->setPendingConsent(planned);
    ASSERT_TRUE(shownAs<HaloNudge>()) << "the gate waits while the meeting's own nudge shows";
    // Set so that its clearing can be seen at the end: recording from the nudge must bring back a
    // gate the user had escaped from.
    model->flowMap().consentGate().setEscapedId("m-1");

    model->halo().recordFromHaloNudge();

    const auto* gate = shownAs<HaloConsent>();
    ASSERT_TRUE(gate);
    EXPECT_TRUE(gate->answersConsentGate);
    EXPECT_FALSE(model->flowMap().consentGate().escapedId());
}

TEST_F(MenuBarModelNudge, TheCardShowsThisComputersTimesAndTheMeetingsDetails) {
    buildHalo();
    auto planned = meeting("m-1", 60);
    planned.openItemCount = 2;
    // Without a company name the card falls back to the deal's name.
    planned.companyName = std::nullopt;
    planned.dealName = "Acme renewal";
    planned.sourceCalendar = RuzoviredMeeting::SourceCalendar{"c-1", "Work", "#ff0000"};
    planned.lastTimeFirstMeeting = true;
    // The server's clock runs 30 s ahead of this computer's.
    poller().snapshot = MeetingPoller::PollSnapshot{{planned}, at(30)};
    // The snapshot's second value is the server's time. Applying the outcome compares it with the
    // local clock at 0 and keeps the difference, 30 s, as the skew.
    model->flowMap().pollOutcomes().apply({MeetingPoller::PollOutcome::Polled{1}}, pollers->back());
    ASSERT_DOUBLE_EQ(model->pollClockSkew(), 30);

    // The polled times are 60 and 1860 on the server's clock; less the skew of 30 they become 30
    // and 1830 here. The countdown uses the unshifted start and the `now` passed in: 60 - 30 = 30.
    const auto card = model->flowMap().meetingNudge().cornerCardModel("m-1", "Planning", planned.startsAt,
                                                                      planned.endsAt, at(30));
    EXPECT_EQ(card.startsAt, at(30));
    EXPECT_EQ(card.endsAt, at(1830));
    EXPECT_DOUBLE_EQ(card.secondsUntilStart, 30) << "measured against the caller's now";
    EXPECT_EQ(card.companyName, "Acme renewal");
    EXPECT_EQ(card.calendarName, "Work");
    EXPECT_EQ(card.calendarColorHex, "#ff0000");
    EXPECT_TRUE(card.isFirstMeeting);
    EXPECT_EQ(card.openCount, 2);
}

TEST_F(MenuBarModelNudge, TheCardsAnswersEndItsQuestion) {
    buildHalo();
    poll({meeting("m-1", 60)});
    ASSERT_TRUE(shownAs<HaloNudge>());

    model->halo().dismissHaloMeetingCard();
    EXPECT_FALSE(model->haloSurface());
    EXPECT_TRUE(model->flowMap().meetingNudge().dismissed("m-1"));
    poll({meeting("m-1", 60)});
    EXPECT_FALSE(model->haloSurface()) << "a dismissed card stays away";

    // Surfaces are set by hand from here on, because the dismissal of m-1 keeps a poll from
    // showing its nudge again.
    model->setHaloSurface(HaloSurface(HaloRecording{"m-1"}));
    model->halo().dismissHaloNudge();
    EXPECT_TRUE(shownAs<HaloRecording>()) << "Escape leaves the pill alone";

    model->setHaloSurface(HaloSurface(HaloNudge{"m-1"}));
    // Escape on the nudge itself counts as an answer, unlike dismissing the card above, which
    // leaves the dismissed mark.
    model->halo().dismissHaloNudge();
    EXPECT_FALSE(model->haloSurface());
    EXPECT_TRUE(model->flowMap().meetingNudge().answered("m-1"));
}

TEST_F(MenuBarModelNudge, TheMenuShowsThePremeetingCardOfTheNextMeetingAlsoOnceDismissed) {
    buildHalo();
    health->health()->goArmed(PreMeetingCheckResult::evaluate({}));
    EXPECT_FALSE(model->statusMenu().inputs(clockNow).premeetingCard) << "no meeting polled yet";
    poll({meeting("m-1", 60)});
    settle();
    const auto card = model->statusMenu().inputs(clockNow).premeetingCard;
    ASSERT_TRUE(card) << "a meeting starting within two minutes";
    EXPECT_FALSE(card->dismissed);
    model->flowMap().meetingNudge().markDismissed("m-1");
    // The menu keeps offering the card after a dismissal and passes the mark along in it, whereas
    // the Halo drops the card.
    const auto dismissed = model->statusMenu().inputs(clockNow).premeetingCard;
    ASSERT_TRUE(dismissed);
    EXPECT_TRUE(dismissed->dismissed);
}

}  // namespace
}  // namespace ruzovired::testing
