#include "consent/ConsentRejection.h"

#include <gtest/gtest.h>

#include "consent/ConsentCodes.h"

namespace ruzovired {
namespace {

TEST(ConsentRejection, RetryAfterReadsOnlyAFiniteNonNegativeNumberAndCapsItAtADay) {
    struct Case {
        std::optional<std::string_view> header;
        std::optional<double> expected;
    };
    for (const Case& c : {
             Case{"30", 30},
             Case{" \t30 ", 30},
             Case{"2.5", 2.5},
             Case{"0", 0},
             Case{"86400", 86'400},
             Case{"86401", 86'400},
             Case{"1e300", 86'400},
             Case{std::nullopt, std::nullopt},
             Case{"", std::nullopt},
             Case{"soon", std::nullopt},
             Case{"-5", std::nullopt},
             Case{"30\n", std::nullopt},
             Case{"30s", std::nullopt},
             Case{"inf", std::nullopt},
             Case{"nan", std::nullopt},
             Case{"Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt},
         }) {
        EXPECT_EQ(ConsentRejection::retryAfterSeconds(c.header), c.expected) << c.header.value_or("(none)");
    }
}

TEST(ConsentCodes, TenCodesExplainThemselves) {
    const auto& codes = ConsentCodes::selfExplaining();
    EXPECT_EQ(codes.size(), 10U);
    for (const char* code :
         {"recording_disabled", "read_only_seat", "authorization_required", "authorization_invalid",
          "authorization_expired", "attendee_set_changed", "authorization_meeting_mismatch",
          "recording_revoked", "not_elected", "no_authorization"}) {
        EXPECT_TRUE(codes.contains(code)) << code;
    }
    EXPECT_FALSE(codes.contains("forbidden"));
    EXPECT_FALSE(codes.contains("READ_ONLY_SEAT"));
}

}  // namespace
}  // namespace ruzovired
