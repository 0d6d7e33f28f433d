/*
 * Tests a pattern-based date format in both directions. A pattern is checked when the format is
 * built, then prints a wall-clock time in English or reads text back into one. Reading gives an
 * empty optional for text that does not fit, while a bad pattern throws. The process time zone is
 * changed for one test to show that it has no influence.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

#include "support/DateFormat.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;

// 2026-03-03 (a Tuesday) at the given wall-clock hour and minute.
std::chrono::sys_seconds dateFormatWall(int hour, int minute) {
    return std::chrono::sys_days(std::chrono::year(2026) / 3 / 3) + std::chrono::hours(hour) +
           std::chrono::minutes(minute);
}

TEST(DateFormat, PatternsPrintFixedEnglishForms) {
    struct Case {
        const char* name;
        const char* pattern;
        std::chrono::sys_seconds wall;
        const char* text;
    };
    // Text between single quotes is copied as it stands and a doubled quote prints one, so
    // ''yyyy'' gives '2026' with the year still filled in. Adding 24h * 28 to 3 March gives 31
    // March, again a Tuesday.
    const std::vector<Case> printedPatterns{
        {"24-hour clock, padded", "HH:mm", dateFormatWall(9, 5), "09:05"},
        {"24-hour clock at midnight", "HH:mm", dateFormatWall(0, 0), "00:00"},
        {"day and month names", "EEE d MMM", dateFormatWall(9, 5), "Tue 3 Mar"},
        {"full weekday name", "EEEE", dateFormatWall(9, 5), "Tuesday"},
        {"a two-digit day", "EEE d MMM", dateFormatWall(0, 0) + 24h * 28, "Tue 31 Mar"},
        {"12-hour clock, morning", "h:mm a", dateFormatWall(9, 5), "9:05 AM"},
        {"12-hour clock, noon", "h:mm a", dateFormatWall(12, 0), "12:00 PM"},
        {"12-hour clock, midnight", "h:mm a", dateFormatWall(0, 30), "12:30 AM"},
        {"12-hour clock, evening", "h:mm", dateFormatWall(23, 59), "11:59"},
        {"numeric date", "yyyy-MM-dd", dateFormatWall(23, 59), "2026-03-03"},
        {"quoted text", "d 'of' MMM, ''yyyy''", dateFormatWall(1, 0), "3 of Mar, '2026'"},
    };
    for (const auto& c : printedPatterns) {
        EXPECT_EQ(DateFormat(c.pattern).format(c.wall), c.text) << c.name;
    }
}

TEST(DateFormat, NumericPatternsParseOnlyWhatTheySpellInFull) {
    struct Case {
        const char* name;
        const char* text;
        bool parses;
    };
    // Widths are exact and the day must exist: 2024 has a 29 February and 2026 has none. The text
    // +026 is as wide as yyyy but is not four digits.
    const std::vector<Case> parsedDays{
        {"a plain date", "2026-03-03", true},
        {"a leap day", "2024-02-29", true},
        {"no leap day", "2026-02-29", false},
        {"month 13", "2026-13-01", false},
        {"day 0", "2026-03-00", false},
        {"another order", "03/03/2026", false},
        {"short numbers", "2026-3-3", false},
        {"a trailing time", "2026-03-03T10:00", false},
        {"empty", "", false},
        {"a sign", "+026-03-03", false},
    };
    const DateFormat day("yyyy-MM-dd");
    for (const auto& c : parsedDays) {
        EXPECT_EQ(day.parse(c.text).has_value(), c.parses) << c.name;
    }
    EXPECT_EQ(day.parse("2026-03-03"), dateFormatWall(0, 0));
    // With no date in the pattern the result counts from the epoch, so 09:05 is 9 h 5 min into
    // 1970-01-01.
    EXPECT_EQ(DateFormat("HH:mm").parse("09:05"), std::chrono::sys_seconds(9h + 5min));
    EXPECT_FALSE(DateFormat("HH:mm").parse("24:00"));
    EXPECT_FALSE(DateFormat("EEE d MMM").parse("Tue 3 Mar")) << "names are only printed";
}

TEST(DateFormat, TheProcessZoneAndLocalePlayNoPart) {
    const char* before = std::getenv("TZ");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = before ? before : "";
    ::setenv("TZ", "Pacific/Kiritimati", 1);
    ::tzset();
    const DateFormat day("yyyy-MM-dd");
    const auto parsed = day.parse("2026-03-03");
    ASSERT_TRUE(parsed);
    // This zone is 14 hours ahead of UTC, so a parse through local time would land on 2 March at
    // 10:00 and print Mon 2 Mar.
    EXPECT_EQ(DateFormat("EEE d MMM").format(*parsed), "Tue 3 Mar");
    // An unset TZ differs from an empty one, so it is removed again instead of being set to the
    // empty copy.
    if (before) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

// The yy and ss fields are not known ones, and 'open lacks its closing quote.
TEST(DateFormat, AnUnknownFieldIsRefusedWhenBuilt) {
    EXPECT_THROW(DateFormat("yy-MM"), std::invalid_argument);
    EXPECT_THROW(DateFormat("HH:mm:ss"), std::invalid_argument);
    EXPECT_THROW(DateFormat("'open"), std::invalid_argument);
}

}  // namespace
}  // namespace ruzovired
