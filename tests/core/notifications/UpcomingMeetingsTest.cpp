/*
 * Checks how feed meetings become list rows: which are left out, how they are ordered and cut, and
 * what their time label and detail line say. The current time is passed in as a fixed UTC instant
 * and the zone as a calendar, so results do not depend on the machine's clock or local zone. A
 * fixture wraps the row builder with empty id sets for the tests that need none. The remaining
 * tests cover the choice of the promoted row, the unchecked list state and an unknown zone name.
 */
#include <gtest/gtest.h>

#include "core/notifications/NotificationTestMeetings.h"
#include "notifications/rows/MeetingListState.h"
#include "notifications/rows/UpcomingMeetings.h"
#include "notifications/rows/ZoneCalendar.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;
using testing::notificationMeeting;
using testing::utc;

// Rows in Berlin's zone (UTC+1 in early March 2026).
class UpcomingMeetingsTest : public ::testing::Test {
  protected:
    // The three empty arguments are the id sets that the armed-meeting test fills in; left empty,
    // no meeting is marked through them.
    std::vector<UpcomingMeetingRow> rowsAt(const std::vector<RuzoviredMeeting>& meetings,
                                           std::chrono::system_clock::time_point now, int limit = 40) const {
        return UpcomingMeetings::rows(meetings, now, {}, {}, {}, berlin_, limit);
    }
    // Keeps two outcomes apart: "no row" means the meeting was left out, while an empty optional
    // means there is a row without a detail line.
    std::optional<std::string> metaOf(const RuzoviredMeeting& meeting,
                                      std::chrono::system_clock::time_point now) const {
        const auto rows = rowsAt({meeting}, now);
        return rows.empty() ? std::optional<std::string>("no row") : rows.front().meta;
    }

    // Dereferenced unchecked, so the tests need zone data that knows this name; an unknown name
    // gives an empty result.
    ZoneCalendar berlin_ = *ZoneCalendar::named("Europe/Berlin");
};

// Start is relative to now, so a negative value is a meeting already begun. Without a length the
// meeting has no end time.
struct MetaCase {
    const char* name;
    std::chrono::seconds startFromNow;
    std::optional<std::chrono::seconds> length;
    std::optional<std::string> meta;
};

class UpcomingMetaTest : public UpcomingMeetingsTest, public ::testing::WithParamInterface<MetaCase> {};

TEST_P(UpcomingMetaTest, TheDetailLineSaysHowSoonHowLongOrHowMuchIsLeft) {
    const auto now = utc("2026-03-04T08:00:00Z");
    const auto start = now + GetParam().startFromNow;
    const auto end = GetParam().length ? std::optional(start + *GetParam().length) : std::nullopt;
    EXPECT_EQ(metaOf(notificationMeeting("m1", start, end), now), GetParam().meta);
}

// Time left is rounded down and time to start is rounded up: 90 seconds left reads 1 min, but 61
// seconds ahead reads 2 min. At 59 seconds left the count disappears, and at 0 the row does.
// "Starts in" applies up to 600 seconds; at 601 the length is shown instead, 5400 seconds being 1
// hr 30 min, or nothing when no end is known. A meeting without an end still has a row after 59
// minutes but not after 61.
INSTANTIATE_TEST_SUITE_P(
    Meetings, UpcomingMetaTest,
    ::testing::Values(MetaCase{"endingNow", -1800s, 1800s, "no row"},
                      MetaCase{"oneSecondLeft", -1799s, 1800s, "In progress"},
                      MetaCase{"ninetySecondsLeft", -1710s, 1800s, "In progress \u00B7 1 min left"},
                      MetaCase{"sixtySecondsLeft", -1740s, 1800s, "In progress \u00B7 1 min left"},
                      MetaCase{"fiftyNineSecondsLeft", -1741s, 1800s, "In progress"},
                      MetaCase{"openEndedAfter59Minutes", -3540s, std::nullopt, "In progress"},
                      MetaCase{"openEndedAfter61Minutes", -3660s, std::nullopt, "no row"},
                      MetaCase{"dayLong", 3600s, 86'400s, "no row"},
                      MetaCase{"in600Seconds", 600s, 1800s, "Starts in 10 min"},
                      MetaCase{"in601SecondsWithEnd", 601s, 5400s, "1 hr 30 min"},
                      MetaCase{"in601SecondsOpenEnded", 601s, std::nullopt, std::nullopt},
                      MetaCase{"in30Seconds", 30s, 1800s, "Starts in 1 min"},
                      MetaCase{"in61Seconds", 61s, 1800s, "Starts in 2 min"}),
    [](const auto& info) { return std::string(info.param.name); });

// 13:05 UTC is 14:05 in Berlin. The weekday is added for the meeting on the next calendar day.
TEST_F(UpcomingMeetingsTest, TimeLabelsReadTheHourTodayAndTheWeekdayOnOtherDaysInTheZone) {
    const auto now = utc("2026-03-03T08:00:00Z");  // a Tuesday
    const auto rows = rowsAt({notificationMeeting("today", utc("2026-03-03T13:05:00Z")),
                              notificationMeeting("tomorrow", utc("2026-03-04T13:05:00Z"))},
                             now);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].timeLabel, "14:05");
    EXPECT_EQ(rows[1].timeLabel, "Wed 14:05");
}

TEST_F(UpcomingMeetingsTest, RowsAreSortedByStartThenIdAndCutAtTheLimit) {
    const auto now = utc("2026-03-04T08:00:00Z");
    // "b" is put in before "a" with the same start, so the expected order can only come from the
    // tie-break on the id.
    std::vector<RuzoviredMeeting> meetings{notificationMeeting("b", now + 1h),
                                           notificationMeeting("a", now + 1h)};
    // Makes 41 meetings in all, one more than the limit. The 40 rows are a, b and later0 to
    // later37, so later38 is the one cut off.
    for (int index = 0; index < 39; ++index) {
        meetings.push_back(
            notificationMeeting("later" + std::to_string(index), now + 2h + std::chrono::minutes(index)));
    }
    const auto rows = rowsAt(meetings, now);
    ASSERT_EQ(rows.size(), 40u);
    EXPECT_EQ(rows[0].meetingExternalId, "a");
    EXPECT_EQ(rows[1].meetingExternalId, "b");
    EXPECT_EQ(rows.back().meetingExternalId, "later37");
    EXPECT_TRUE(rowsAt(meetings, now, 0).empty());
    // A negative limit must act like 0 and not be turned into a huge unsigned count.
    EXPECT_TRUE(rowsAt(meetings, now, -1).empty());
}

// The same id is armed, skipped and recorded at once. The start instant itself already counts as
// in progress, so willRecord is false there although a minute earlier it was true; the skipped and
// recorded marks stay. The title " Sync " is trimmed.
TEST_F(UpcomingMeetingsTest, ArmedMeetingsWillRecordOnlyBeforeTheyBegin) {
    const auto start = utc("2026-03-04T09:00:00Z");
    const auto meeting = notificationMeeting("m1", start, start + 1h, std::string(" Sync "));
    const auto before =
        UpcomingMeetings::rows({meeting}, start - 1min, {"m1"}, {"m1"}, {"m1"}, berlin_, 40).front();
    const auto during = UpcomingMeetings::rows({meeting}, start, {"m1"}, {"m1"}, {"m1"}, berlin_, 40).front();
    EXPECT_TRUE(before.willRecord);
    EXPECT_FALSE(during.willRecord);
    EXPECT_TRUE(during.isInProgress);
    EXPECT_TRUE(during.isSkipped && during.isRecorded);
    EXPECT_EQ(during.title, "Sync");
}

// Fills in just the id, the skipped mark and the start, leaving the other fields at their
// defaults.
UpcomingMeetingRow promotionRow(const char* id, std::chrono::system_clock::time_point start,
                                bool skipped = false) {
    return {.meetingExternalId = id, .isSkipped = skipped, .startsAt = start};
}

// The hour is inclusive: a start 3600 seconds ahead is promoted and one at 3601 is not. A skipped
// row is passed over even when it starts first, and an empty list promotes nothing.
TEST(UpcomingMeetingsPromotion, TheFirstUnskippedRowWithinTheHourIsPromoted) {
    const auto now = utc("2026-03-04T08:00:00Z");
    EXPECT_EQ(UpcomingMeetings::promoted(
                  {promotionRow("skipped", now, true), promotionRow("next", now + 3600s)}, now)
                  ->meetingExternalId,
              "next");
    EXPECT_FALSE(UpcomingMeetings::promoted({promotionRow("late", now + 3601s)}, now));
    EXPECT_FALSE(UpcomingMeetings::promoted({}, now));
}

// Rows can be read before any check has been made; the caller gets an empty list and needs no
// separate test of the state.
TEST(MeetingListState, RowsOfNotCheckedYetAreEmpty) {
    EXPECT_TRUE(MeetingListState::notCheckedYet().rows().empty());
    EXPECT_EQ(MeetingListState::checked({UpcomingMeetingRow{}}).rows().size(), 1u);
}

TEST(ZoneCalendar, AnUnknownZoneIsNoCalendar) {
    EXPECT_FALSE(ZoneCalendar::named("Nowhere/Atlantis"));
}

}  // namespace
}  // namespace ruzovired
