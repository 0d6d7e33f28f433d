/*
 * Pins the raw text and numeric value of each stop reason and checks parsing in both directions,
 * so renaming, reordering or adding a case fails here until the list is updated.
 */
#include "capture/CaptureStopReason.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace ruzovired {
namespace {

TEST(CaptureStopReason, EveryReasonIsWrittenAsItsCaseNameInDeclarationOrder) {
    const std::vector<std::string_view> expected{
        "requested", "discarded",     "signedOut",          "meetingEnded", "callEnded",
        "diskFull",  "writeFailures", "storageUnavailable", "runaway",      "killSwitch"};
    const auto reasons = allCases<CaptureStopReason>();
    // Asserted, not just expected, because the loop indexes reasons by positions taken from
    // expected.
    ASSERT_EQ(reasons.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(reasons[i]), i);
        EXPECT_EQ(rawValue(reasons[i]), expected[i]);
        EXPECT_EQ(fromRawValue<CaptureStopReason>(expected[i]), reasons[i]);
    }
}

TEST(CaptureStopReason, OtherTextsBuildNothing) {
    // Parsing neither folds case nor trims: the trailing space in "requested " is enough to reject
    // it.
    for (std::string_view text : {"", "Requested", "requested ", "KILLSWITCH", "disk_full"}) {
        EXPECT_FALSE(fromRawValue<CaptureStopReason>(text).has_value()) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace ruzovired
