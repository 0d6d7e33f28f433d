/*
 * Pins down how meeting times are read from and written to text. Reading accepts a date and time
 * with a zone, with or without a fraction, and gives no value for anything else, including
 * instants the system clock cannot represent. Writing gives UTC, either to the millisecond or to
 * the whole second, and drops finer digits. Expected instants are built from calendar parts,
 * independently of the parser.
 */
#include "meetings/MeetingTimestamp.h"

#include <gtest/gtest.h>

#include "common/ClockEdgeDates.h"

namespace ruzovired {
namespace {

using namespace std::chrono;

MeetingTimestamp::Instant utc(int y, unsigned mo, unsigned d, int h, int mi, int s, int ms = 0) {
    return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s) + milliseconds(ms);
}

// Digits beyond the millisecond are cut, so .123456 reads as .123, and .5 means 500 ms. An offset
// is subtracted: 16:07:09+02:00 is 14:07:09 UTC. Surrounding spaces, a missing zone, an offset
// without its colon, hour 24 and dates that do not exist all give no value.
TEST(MeetingTimestamp, ParsesTheInternetFormWithOrWithoutAFraction) {
    struct Case {
        // Optional because a missing text is valid input too, and it reads as no value.
        std::optional<std::string_view> text;
        std::optional<MeetingTimestamp::Instant> expected;
    };
    for (const Case& c : {
             Case{"2025-03-05T14:07:09Z", utc(2025, 3, 5, 14, 7, 9)},
             Case{"2025-03-05T14:07:09.123Z", utc(2025, 3, 5, 14, 7, 9, 123)},
             Case{"2025-03-05T14:07:09.5Z", utc(2025, 3, 5, 14, 7, 9, 500)},
             Case{"2025-03-05T14:07:09.123456Z", utc(2025, 3, 5, 14, 7, 9, 123)},
             Case{"2025-03-05T16:07:09+02:00", utc(2025, 3, 5, 14, 7, 9)},
             Case{"2025-03-05T10:37:09.250-03:30", utc(2025, 3, 5, 14, 7, 9, 250)},
             Case{"2024-02-29T00:00:00Z", utc(2024, 2, 29, 0, 0, 0)},
             Case{std::nullopt, std::nullopt},
             Case{"", std::nullopt},
             Case{"2025-03-05", std::nullopt},
             Case{"2025-03-05T14:07:09", std::nullopt},
             Case{" 2025-03-05T14:07:09Z", std::nullopt},
             Case{"2025-03-05T14:07:09Z ", std::nullopt},
             Case{"2025-03-05T14:07:09.Z", std::nullopt},
             Case{"2025-03-05T14:07:09+0200", std::nullopt},
             Case{"2025-02-30T14:07:09Z", std::nullopt},
             Case{"2025-03-05T24:00:00Z", std::nullopt},
             Case{"2025-13-05T14:07:09Z", std::nullopt},
         }) {
        EXPECT_EQ(MeetingTimestamp::parse(c.text), c.expected) << c.text.value_or("(none)");
    }
}

TEST(MeetingTimestamp, ReadsOnlyInstantsTheClockCanHold) {
    for (const auto& edge : testing::clockEdgeDates()) {
        EXPECT_EQ(MeetingTimestamp::parse(edge.text), testing::expectedInstant(edge)) << edge.name;
    }
}

// The clock counts nanoseconds in 64 bits and ends shortly after 23:47:16.854 on 2262-04-11, so
// .855 no longer fits. The offset must be applied before the range check: 00:12:43 on 1677-09-21
// lies just before the earliest instant, but with -00:01 it becomes 00:13:43, which fits.
TEST(MeetingTimestamp, ChecksTheClockRangeAfterTheFractionAndTheOffset) {
    struct Case {
        std::string_view name;
        std::string_view text;
        std::optional<MeetingTimestamp::Instant> expected;
    };
    for (const Case& c : {
             Case{"the latest millisecond", "2262-04-11T23:47:16.854Z", utc(2262, 4, 11, 23, 47, 16, 854)},
             Case{"one millisecond later", "2262-04-11T23:47:16.855Z", std::nullopt},
             Case{"the latest second behind an offset", "2262-04-12T01:47:16+02:00",
                  utc(2262, 4, 11, 23, 47, 16)},
             Case{"an offset that moves it beyond", "2262-04-11T23:47:16-00:01", std::nullopt},
             Case{"an offset that brings it back", "1677-09-21T00:12:43-00:01", utc(1677, 9, 21, 0, 13, 43)},
         }) {
        EXPECT_EQ(MeetingTimestamp::parse(c.text), c.expected) << c.name;
    }
}

// The general parse takes both forms, while these two each refuse the other's: one insists on a
// fraction and the other on its absence.
TEST(MeetingTimestamp, EachFormReadsOnlyItsOwnShape) {
    EXPECT_EQ(MeetingTimestamp::parseFractional("2025-03-05T14:07:09Z"), std::nullopt);
    EXPECT_EQ(MeetingTimestamp::parseWhole("2025-03-05T14:07:09.1Z"), std::nullopt);
    EXPECT_EQ(MeetingTimestamp::parseWhole("2025-03-05T14:07:09Z"), utc(2025, 3, 5, 14, 7, 9));
}

TEST(MeetingTimestamp, WritesUtcAndRoundTripsAtMillisecondPrecision) {
    // The extra 456 microseconds show that writing cuts and does not round up.
    const auto instant = utc(2025, 3, 5, 14, 7, 9, 123) + microseconds(456);
    EXPECT_EQ(MeetingTimestamp::fractionalString(instant), "2025-03-05T14:07:09.123Z");
    EXPECT_EQ(MeetingTimestamp::wholeString(instant), "2025-03-05T14:07:09Z");
    // An instant before 1970 is a negative count, here one millisecond before zero. Cutting
    // towards zero would give 1970-01-01T00:00:00Z, so the seconds have to be rounded down.
    EXPECT_EQ(MeetingTimestamp::wholeString(utc(1969, 12, 31, 23, 59, 59, 999)), "1969-12-31T23:59:59Z");
    // The round trip returns the instant without its microseconds, so it is exact only to the
    // millisecond.
    EXPECT_EQ(MeetingTimestamp::parse(MeetingTimestamp::fractionalString(instant)),
              utc(2025, 3, 5, 14, 7, 9, 123));
}

}  // namespace
}  // namespace ruzovired
