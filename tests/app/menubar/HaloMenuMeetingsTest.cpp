/*
 * Checks how HaloMenuMeetings sorts upcoming rows into a next meeting, the rest of today and
 * tomorrow, which offers and badge each one gets, and how durations and start times are worded.
 * The helpers build rows as offsets from one fixed instant and split the days by a UTC calendar,
 * so results do not depend on when or where the tests run. A test changes its request and asks for
 * the sections again to see what a single input does.
 */
#include <gtest/gtest.h>

#include "common/ScopedHourCycle.h"
#include "menubar/HaloMenuMeetings.h"

namespace ruzovired::testing {
namespace {

using namespace std::chrono_literals;

// Ten in the morning leaves room on both sides: an offset of -2h is still today, and 20h falls on
// tomorrow at 06:00.
const HaloMenuMeetings::Instant meetingsNow = std::chrono::sys_days{std::chrono::year{2026} / 3 / 2} + 10h;

// Sets a start but no end, so to the sorting these meetings are open-ended. The title is "T " plus
// the id, and the flags default to a plain meeting.
UpcomingMeetingRow meetingsRow(std::string id, std::chrono::seconds fromNow, bool skipped = false,
                               bool recorded = false, bool willRecord = false) {
    UpcomingMeetingRow row;
    row.meetingExternalId = id;
    row.title = "T " + id;
    row.startsAt = meetingsNow + fromNow;
    row.isSkipped = skipped;
    row.isRecorded = recorded;
    row.willRecord = willRecord;
    return row;
}

// Takes the request by value and overwrites its now, so a test never sets the time itself and can
// keep reusing its own copy.
HaloMenuMeetings::Sections meetingsSections(HaloMenuMeetings::Request request) {
    request.now = meetingsNow;
    return HaloMenuMeetings::sections(request, *ZoneCalendar::named("UTC"));
}

std::vector<std::string> meetingsIds(const std::vector<HaloMenuMeetings::Item>& items) {
    std::vector<std::string> ids;
    for (const auto& item : items)
        ids.push_back(item.id);
    return ids;
}

TEST(HaloMenuMeetings, TheRecordedMeetingIsInNoSectionAndTheNextIsTheFirstThatQualifies) {
    // Pins the twelve-hour clock, since the expected detail "10:20 AM" would otherwise follow the
    // machine's setting.
    const testing::ScopedHourCycle twelveHour(HourCycle::twelve);
    HaloMenuMeetings::Request request;
    // "over", "skipped" and "done" all come before "next" but cannot be it, and stay listed under
    // today. "after" starts on 4 March, past tomorrow, so it lands in no section.
    request.rows = {meetingsRow("rec", 5min),           meetingsRow("over", -2h),
                    meetingsRow("skipped", 5min, true), meetingsRow("done", 10min, false, true),
                    meetingsRow("next", 20min),         meetingsRow("later", 3h),
                    meetingsRow("tomorrow", 20h),       meetingsRow("after", 48h)};
    request.recordingMeetingId = "rec";
    request.platforms["next"] = "Zoom";
    request.canRecord = true;
    const auto sections = meetingsSections(request);
    ASSERT_TRUE(sections.next.has_value());
    EXPECT_EQ(sections.next->item.id, "next");
    EXPECT_EQ(sections.next->detail, "10:20 AM \u00b7 Zoom");
    EXPECT_EQ(meetingsIds(sections.today), (std::vector<std::string>{"over", "skipped", "done", "later"}));
    EXPECT_EQ(meetingsIds(sections.tomorrow), std::vector<std::string>{"tomorrow"});
    EXPECT_EQ(sections.today[1].badge, "Skipped");
    EXPECT_EQ(sections.today[2].badge, "Recorded");
    // Recording is allowed in this request, so the missing offer comes from the meeting being
    // recorded already.
    EXPECT_FALSE(sections.today[2].offersRecord);
}

TEST(HaloMenuMeetings, AnEndlessRunningMeetingIsNextForOneHour) {
    HaloMenuMeetings::Request request;
    // Started 59 minutes ago, the meeting still counts as next; moved to exactly 60 minutes it
    // gives way to the one in half an hour, so the hour's end is exclusive.
    request.rows = {meetingsRow("running", -59min), meetingsRow("after", 30min)};
    EXPECT_EQ(meetingsSections(request).next->item.id, "running");
    request.rows[0].startsAt = meetingsNow - 60min;
    EXPECT_EQ(meetingsSections(request).next->item.id, "after");
}

TEST(HaloMenuMeetings, OnlyThePromotedMeetingOffersToSkipAndOnlyWhenNotSetToRecord) {
    HaloMenuMeetings::Request request;
    // "p" starts first and is the next meeting, which leaves "w" as the first entry of today, even
    // when "w" is the promoted one further down.
    request.rows = {meetingsRow("p", 5min), meetingsRow("w", 10min, false, false, true)};
    request.canRecord = true;
    request.promotedMeetingId = "p";
    auto sections = meetingsSections(request);
    EXPECT_TRUE(sections.next->item.isPromoted);
    EXPECT_TRUE(sections.next->item.offersSkip);
    EXPECT_FALSE(sections.today[0].offersSkip);
    EXPECT_EQ(sections.today[0].badge, "Will record");
    request.promotedMeetingId = "w";
    sections = meetingsSections(request);
    EXPECT_FALSE(sections.today[0].offersSkip) << "already set to record";
    request.canRecord = false;
    EXPECT_FALSE(meetingsSections(request).next->item.offersRecord);
}

TEST(HaloMenuMeetings, NoRowsForTodayOrTomorrowLeaveTheSectionsEmpty) {
    HaloMenuMeetings::Request request;
    EXPECT_TRUE(meetingsSections(request).isEmpty());
    // 72 hours on is 5 March, beyond both sections, so the result is as empty as with no rows.
    request.rows = {meetingsRow("far", 72h)};
    EXPECT_TRUE(meetingsSections(request).isEmpty());
}

TEST(HaloMenuMeetings, HoursAndMinutesAndTheStartsLines) {
    struct Case {
        std::int64_t minutes;
        std::string text;
    };
    // Zero minutes are left out, so 60 gives "1h" and not "1h 0m", and below an hour the hours are
    // left out.
    for (const auto& c :
         std::vector<Case>{{45, "45m"}, {59, "59m"}, {60, "1h"}, {61, "1h 1m"}, {120, "2h"}, {65, "1h 5m"}})
        EXPECT_EQ(HaloMenuMeetings::hoursAndMinutes(c.minutes), c.text) << c.minutes;

    struct Line {
        std::chrono::seconds untilStart;
        std::string text;
    };
    // Time still to go is rounded up to whole minutes: 200s is 3m 20s and reads 4m, and 121s reads
    // 3m where 120s reads 2m. Under a minute the seconds show, and shortly after the start the
    // line says "Starting now" before it begins to count back.
    const std::vector<Line> lines{
        {3900s, "Starts in 1h 5m"}, {200s, "Starts in 4m"},     {121s, "Starts in 3m"},
        {120s, "Starts in 2m"},     {90s, "Starts in 2m"},      {30s, "Starts in 30s"},
        {-20s, "Starting now"},     {-600s, "Started 10m ago"}, {-3900s, "Started 1h 5m ago"},
    };
    for (const auto& line : lines)
        EXPECT_EQ(HaloMenuMeetings::startsLine(meetingsNow + line.untilStart, std::nullopt, meetingsNow),
                  line.text)
            << line.untilStart.count();
}

}  // namespace
}  // namespace ruzovired::testing
