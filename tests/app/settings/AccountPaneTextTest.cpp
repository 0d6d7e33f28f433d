/*
 * Pins the wording of two functions that turn instants into text for the account pane: one phrases
 * a distance in time, the other joins a registration date and a last sync into one line. Both
 * suites are tables of cases, and a case's name becomes the test's name. Cases give offsets from
 * one fixed instant, passed in as the current time, so the results don't depend on the clock of
 * the machine.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "settings/panes/AccountPaneText.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;
using AccountInstant = AccountPaneText::Instant;

// Noon UTC on 15 June 2025.
const AccountInstant kAccountNow = std::chrono::sys_days{std::chrono::year{2025} / 6 / 15} + 12h;

struct RelativeCase {
    const char* name;
    // Added to kAccountNow: negative lies in the past, positive in the future.
    std::chrono::seconds offset;
    const char* phrase;
};

class AccountRelativeTest : public ::testing::TestWithParam<RelativeCase> {};

TEST_P(AccountRelativeTest, givesTheLargestWholeUnitOrJustNowWithinAMinute) {
    EXPECT_EQ(AccountPaneText::relative(kAccountNow + GetParam().offset, kAccountNow), GetParam().phrase);
}

// Units are cut down, not rounded: 2 h 59 min is still "2 hours ago" and 25 h ahead is "in 1 day".
// The two cases at exactly 60 s fix the edge where "just now" ends, in either direction.
INSTANTIATE_TEST_SUITE_P(Phrases, AccountRelativeTest,
                         ::testing::Values(RelativeCase{"thirtySecondsAgo", -30s, "just now"},
                                           RelativeCase{"fiftyNineSecondsAhead", 59s, "just now"},
                                           RelativeCase{"exactlyAMinuteAgo", -60s, "1 minute ago"},
                                           RelativeCase{"exactlyAMinuteAhead", 60s, "in 1 minute"},
                                           RelativeCase{"ninetySecondsTruncates", -90s, "1 minute ago"},
                                           RelativeCase{"twoHours", -2h - 59min, "2 hours ago"},
                                           RelativeCase{"oneDayAhead", 25h, "in 1 day"},
                                           RelativeCase{"threeWeeks", -24h * 21, "3 weeks ago"},
                                           RelativeCase{"twoMonths", -24h * 65, "2 months ago"},
                                           RelativeCase{"oneYear", -24h * 400, "1 year ago"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DetailCase {
    const char* name;
    bool registered;
    // Also relative to kAccountNow; nullopt stands for a device with no last sync.
    std::optional<std::chrono::seconds> lastSeenOffset;
    // nullopt, not an empty string, is expected when neither date is present.
    std::optional<std::string> detail;
};

class AccountDeviceDetailTest : public ::testing::TestWithParam<DetailCase> {};

TEST_P(AccountDeviceDetailTest, joinsTheDatesItHas) {
    // Looked up by name, so the test needs time zone data for Prague; the assertion stops it
    // before the dereference below.
    const auto calendar = ZoneCalendar::named("Europe/Prague");
    ASSERT_TRUE(calendar);
    // Late on 2 March in UTC is already 3 March in Prague.
    const AccountInstant registeredAt = std::chrono::sys_days{std::chrono::year{2025} / 3 / 2} + 23h + 30min;
    std::optional<AccountInstant> lastSeen;
    if (GetParam().lastSeenOffset) {
        lastSeen = kAccountNow + *GetParam().lastSeenOffset;
    }
    EXPECT_EQ(
        AccountPaneText::deviceDetail(GetParam().registered ? std::optional(registeredAt) : std::nullopt,
                                      lastSeen, kAccountNow, *calendar),
        GetParam().detail);
}

// With both dates the second part starts in lower case, "last synced", while alone it starts the
// line as "Last synced".
INSTANTIATE_TEST_SUITE_P(
    Details, AccountDeviceDetailTest,
    ::testing::Values(DetailCase{"nothing", false, std::nullopt, std::nullopt},
                      DetailCase{"onlyLastSeenRecently", false, -30s, "Last synced just now"},
                      DetailCase{"onlyLastSeenAMinuteAgo", false, -60s, "Last synced 1 minute ago"},
                      DetailCase{"onlyRegistered", true, std::nullopt, "Registered 3 Mar 2025"},
                      DetailCase{"both", true, -3h, "Registered 3 Mar 2025 \u00b7 last synced 3 hours ago"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruzovired
