/*
 * Feeds hand-built meeting rows and chosen instants to a MeetingDetector and checks the events and
 * warnings that each evaluation returns. The detector remembers what earlier polls showed: which
 * meetings run, which starts are finished, how often a running meeting was missing and which ids
 * were warned about. The polls in a test therefore form a sequence, and each expectation depends
 * on those before it. The fixture helpers share one detector, while the table tests build a fresh
 * one for each case so that no state carries over.
 */
#include "meetings/detection/MeetingDetector.h"

#include <gtest/gtest.h>

#include <vector>

namespace ruzovired {
namespace {

using namespace std::chrono;
using Instant = MeetingDetector::Instant;
using DetectionEvent = MeetingDetectionEvent;
using Events = std::vector<MeetingDetectionEvent>;

// 09:00 UTC on 5 January 2026. The clock times in the comments below count from here, and no test
// reads the real clock.
const Instant kNine = sys_days(year(2026) / 1 / 5) + hours(9);

RuzoviredMeeting scheduled(std::string id, std::optional<Instant> startsAt,
                           std::optional<Instant> endsAt = std::nullopt) {
    return RuzoviredMeeting{.externalId = std::move(id), .startsAt = startsAt, .endsAt = endsAt};
}

class MeetingDetectorTest : public ::testing::Test {
  protected:
    // Each call is a real poll that changes the detector, even when its result is ignored. With
    // complete set to false, the rows may be only part of the list, so an id missing from them is
    // not counted as absent.
    Events poll(const std::vector<RuzoviredMeeting>& rows, Instant now, bool complete = true) {
        return detector.evaluate(rows, now, complete).events;
    }
    // Also a full evaluation, so calling both helpers for one instant would count as two polls.
    std::vector<MeetingDetectionWarning> warningsOf(const std::vector<RuzoviredMeeting>& rows, Instant now,
                                                    bool complete = true) {
        return detector.evaluate(rows, now, complete).warnings;
    }

    MeetingDetector detector;
};

TEST_F(MeetingDetectorTest, AMeetingUnderWayIsAnnouncedOnce) {
    const auto row = scheduled("m", kNine, kNine + hours(1));
    EXPECT_EQ(poll({row}, kNine + minutes(10)), Events{DetectionEvent::meetingStarting(row)});
    EXPECT_EQ(poll({row}, kNine + minutes(11)), Events{});
}

TEST_F(MeetingDetectorTest, TheStartAndTheEffectiveEndAreInclusive) {
    const auto row = scheduled("m", kNine, kNine + hours(1));
    EXPECT_EQ(poll({row}, kNine - seconds(1)), Events{});
    EXPECT_EQ(poll({row}, kNine), Events{DetectionEvent::meetingStarting(row)});
    // The end at 10:00 plus 300 seconds of grace gives an effective end of 10:05:00. One second
    // earlier the meeting still runs, at that second it ends, and a second later nothing is
    // repeated.
    EXPECT_EQ(poll({row}, kNine + hours(1) + seconds(299)), Events{});
    EXPECT_EQ(poll({row}, kNine + hours(1) + seconds(300)), Events{DetectionEvent::meetingEnded("m")});
    EXPECT_EQ(poll({row}, kNine + hours(1) + seconds(301)), Events{});
}

TEST_F(MeetingDetectorTest, AMeetingWithoutAnEndEndsFourHoursAfterItsStart) {
    const auto row = scheduled("m", kNine);
    EXPECT_EQ(poll({row}, kNine + minutes(1)), Events{DetectionEvent::meetingStarting(row)});
    EXPECT_EQ(poll({row}, kNine + hours(4) - seconds(1)), Events{});
    // Without an end the limit is 09:00 plus four hours, 13:00, with no further five minutes of
    // grace.
    EXPECT_EQ(poll({row}, kNine + hours(4)), Events{DetectionEvent::meetingEnded("m")});
}

TEST_F(MeetingDetectorTest, AMeetingFirstSeenAfterItsEndIsNeverAnnouncedForThatStart) {
    const auto row = scheduled("m", kNine, kNine + hours(1));
    EXPECT_EQ(poll({row}, kNine + hours(2)), Events{});
    EXPECT_EQ(poll({row}, kNine + hours(3)), Events{});
    // 22:00 is still inside the twelve hours for which an occurrence is kept after its effective
    // end of 10:05, that is until 22:05.
    EXPECT_EQ(poll({row}, kNine + hours(13)), Events{});
}

TEST_F(MeetingDetectorTest, MovedTimesEndOrKeepARunningMeetingAsTheyFall) {
    struct Case {
        const char* name;
        RuzoviredMeeting moved;
        Instant at;
        Events expected;
    };
    const auto later = scheduled("m", kNine, kNine + hours(2));
    const auto future = scheduled("m", kNine + hours(3), kNine + hours(4));
    const auto earlier = scheduled("m", kNine - minutes(30), kNine + hours(1));
    const auto over = scheduled("m", kNine - hours(3), kNine - hours(2));
    // All moved rows keep the id "m", so they change the running meeting and do not add another.
    // The first now ends at 11:05, after the poll at 10:10. The second starts at 12:00, after
    // 09:20, so it ends at once. The third starts at 08:30, which has passed, so the changed start
    // is not announced again. The last ended at 07:05, before 09:20.
    const Case cases[] = {
        {"an end moved later keeps it running", later, kNine + hours(1) + minutes(10), {}},
        {"a start moved into the future ends it",
         future,
         kNine + minutes(20),
         {DetectionEvent::meetingEnded("m")}},
        {"a start moved earlier that has passed changes nothing", earlier, kNine + minutes(20), {}},
        {"times moved into the past end it", over, kNine + minutes(20), {DetectionEvent::meetingEnded("m")}},
    };
    for (const auto& c : cases) {
        MeetingDetector fresh;
        const auto row = scheduled("m", kNine, kNine + hours(1));
        EXPECT_EQ(fresh.evaluate({row}, kNine + minutes(10), true).events,
                  Events{DetectionEvent::meetingStarting(row)});
        EXPECT_EQ(fresh.evaluate({c.moved}, c.at, true).events, c.expected) << c.name;
    }
}

TEST_F(MeetingDetectorTest, AnEndMovedLaterEndsTheMeetingAtTheNewEnd) {
    const auto row = scheduled("m", kNine, kNine + hours(1));
    const auto later = scheduled("m", kNine, kNine + hours(2));
    poll({row}, kNine + minutes(10));
    // 10:10 is past the old effective end of 10:05, so silence here shows that the new end has
    // replaced it.
    EXPECT_EQ(poll({later}, kNine + hours(1) + minutes(10)), Events{});
    EXPECT_EQ(poll({later}, kNine + hours(2) + seconds(300)), Events{DetectionEvent::meetingEnded("m")});
}

TEST_F(MeetingDetectorTest, AStartMovedIntoTheFutureEndsNowAndStartsAgainAtTheNewStart) {
    const auto row = scheduled("m", kNine, kNine + hours(1));
    const auto moved = scheduled("m", kNine + hours(3), kNine + hours(4));
    poll({row}, kNine + minutes(10));
    EXPECT_EQ(poll({moved}, kNine + minutes(20)), Events{DetectionEvent::meetingEnded("m")});
    EXPECT_EQ(poll({moved}, kNine + hours(2)), Events{});
    // The end reported at 09:20 closed the 09:00 start. 12:00 is a different start, so the same id
    // is announced again.
    EXPECT_EQ(poll({moved}, kNine + hours(3)), Events{DetectionEvent::meetingStarting(moved)});
}

TEST_F(MeetingDetectorTest, AnEndedMeetingRescheduledIntoThePresentStartsAgain) {
    const auto row = scheduled("m", kNine, kNine + hours(1));
    const auto rescheduled = scheduled("m", kNine + hours(1) + minutes(30), kNine + hours(3));
    poll({row}, kNine + minutes(10));
    // 10:05 is exactly the effective end, so this poll ends the meeting and marks its 09:00 start
    // as finished.
    poll({row}, kNine + hours(1) + minutes(5));
    // The finished mark belongs to the start, not to the id, so the new start at 10:30 counts as a
    // fresh occurrence at 11:00.
    EXPECT_EQ(poll({rescheduled}, kNine + hours(2)), Events{DetectionEvent::meetingStarting(rescheduled)});
}

TEST_F(MeetingDetectorTest, OnlyTwoCompletePollsInARowWithoutARunningMeetingEndIt) {
    const auto row = scheduled("m", kNine, kNine + hours(2));
    // Starts at 14:00, after every poll here, so it raises no events. It shows that a list with
    // other meetings counts as an absence just as an empty one does.
    const auto other = scheduled("o", kNine + hours(5));
    poll({row}, kNine);
    EXPECT_EQ(poll({other}, kNine + minutes(1)), Events{});
    // Seeing the row again clears the absence counted a minute earlier, so the next poll without
    // it is a first absence.
    EXPECT_EQ(poll({row}, kNine + minutes(2)), Events{});
    EXPECT_EQ(poll({other}, kNine + minutes(3)), Events{});
    // Incomplete polls neither add to the count nor reset it: the absence at 09:03 still stands
    // after all five.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(poll({}, kNine + minutes(4 + i), false), Events{});
    }
    // The second counted absence ends the meeting, long before its effective end of 11:05.
    EXPECT_EQ(poll({}, kNine + minutes(10)), Events{DetectionEvent::meetingEnded("m")});
    EXPECT_EQ(poll({}, kNine + minutes(11)), Events{});
}

TEST_F(MeetingDetectorTest, AMissingStartIsWarnedOnceUntilACompletePollLeavesTheIdOut) {
    const auto noStart = scheduled("m", std::nullopt);
    const auto warned = std::vector{MeetingDetectionWarning::missingStartsAt("m")};
    // Two rows with one id in a single poll still give one warning.
    EXPECT_EQ(warningsOf({noStart, noStart}, kNine), warned);
    EXPECT_EQ(warningsOf({noStart}, kNine + minutes(1)), std::vector<MeetingDetectionWarning>{});
    EXPECT_EQ(warningsOf({}, kNine + minutes(2), false), std::vector<MeetingDetectionWarning>{});
    EXPECT_EQ(warningsOf({noStart}, kNine + minutes(3)), std::vector<MeetingDetectionWarning>{});
    // One complete poll without the id is enough to clear the warned mark, so the next row without
    // a start warns again. The incomplete poll above left the mark in place.
    EXPECT_EQ(warningsOf({}, kNine + minutes(4)), std::vector<MeetingDetectionWarning>{});
    EXPECT_EQ(warningsOf({noStart}, kNine + minutes(5)), warned);
}

TEST_F(MeetingDetectorTest, ARunningMeetingWhoseRowLosesItsStartNeitherEndsNorCountsAbsences) {
    const auto row = scheduled("m", kNine, kNine + hours(1));
    poll({row}, kNine);
    for (int i = 1; i <= 3; ++i) {
        // These polls fall at 10:00, 11:00 and 12:00. The last two are past the known effective
        // end of 10:05, and three absences would be more than enough to end the meeting. It stays
        // open because its id is still listed and the row gives no start to judge by.
        EXPECT_EQ(poll({scheduled("m", std::nullopt)}, kNine + hours(i)), Events{});
    }
    EXPECT_EQ(poll({row}, kNine + hours(4)), Events{DetectionEvent::meetingEnded("m")});
}

TEST_F(MeetingDetectorTest, AnOccurrenceIsKeptTwelveHoursAfterItsEffectiveEndAndNotASecondMore) {
    struct Case {
        const char* name;
        seconds afterRetention;
        Events lastPoll;
    };
    const Case cases[] = {
        {"at the limit it is still counted", seconds(0), {DetectionEvent::meetingEnded("m")}},
        {"a second later it is forgotten", seconds(1), {}},
    };
    for (const auto& c : cases) {
        MeetingDetector fresh;
        const auto row = scheduled("m", kNine, kNine + hours(1));
        // 10:00 plus five minutes of grace plus the retention of twelve hours is 22:05.
        const auto limit = kNine + hours(1) + seconds(300) + MeetingDetector::tombstoneRetention;
        fresh.evaluate({row}, kNine, true);
        EXPECT_EQ(fresh.evaluate({}, limit + c.afterRetention, true).events, Events{}) << c.name;
        // At 22:05:00 the two polls are a first and a second absence, so the meeting ends. At
        // 22:05:01 the occurrence is already dropped, so no end is reported at all.
        EXPECT_EQ(fresh.evaluate({}, limit + c.afterRetention, true).events, c.lastPoll) << c.name;
    }
}

TEST_F(MeetingDetectorTest, TwoRowsOfOneIdAreTakenOneAfterTheOther) {
    const auto first = scheduled("m", kNine, kNine + hours(1));
    const auto moved = scheduled("m", kNine + hours(2), kNine + hours(3));
    // The second copy finds the meeting already running, so it is not announced twice in one poll.
    EXPECT_EQ(poll({first, first}, kNine), Events{DetectionEvent::meetingStarting(first)});
    // The moved row ends the meeting; the row after it finds that start finished.
    EXPECT_EQ(poll({moved, first}, kNine + minutes(1)), Events{DetectionEvent::meetingEnded("m")});
}

}  // namespace
}  // namespace ruzovired
