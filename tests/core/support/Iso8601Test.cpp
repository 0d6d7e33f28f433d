/*
 * Checks the UTC text written for a time point, from ordinary times to a leap day and a time
 * before 1970.
 */
#include "support/Iso8601.h"

#include <gtest/gtest.h>

namespace ruzovired {
namespace {

using namespace std::chrono;

TEST(Iso8601, WritesUtcWithMillisecondsRoundedDown) {
    // Rounding goes towards the past: 123,999 microseconds print as .123. The last time is 500 ms
    // before the epoch and must stay in 1969, where cutting towards zero would reach second 0 of
    // 1970.
    const std::pair<system_clock::time_point, const char*> cases[] = {
        {sys_days{2025y / March / 5} + 14h + 7min + 9s + 123ms, "2025-03-05T14:07:09.123Z"},
        {sys_days{2025y / March / 5} + 14h + 7min + 9s + 123999us, "2025-03-05T14:07:09.123Z"},
        {sys_days{1970y / January / 1}, "1970-01-01T00:00:00.000Z"},
        {sys_days{2024y / February / 29} + 23h + 59min + 59s + 999ms, "2024-02-29T23:59:59.999Z"},
        {sys_days{1969y / December / 31} + 23h + 59min + 59s + 500ms, "1969-12-31T23:59:59.500Z"},
    };
    for (const auto& [time, text] : cases) {
        EXPECT_EQ(formatIso8601Millis(time), text);
    }
}

}  // namespace
}  // namespace ruzovired
