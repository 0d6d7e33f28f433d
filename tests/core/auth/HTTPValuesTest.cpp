/*
 * Checks, without any network, how a response yields its error text and headers, how a request
 * stores its headers, and how a failure is sorted by whether the request may have reached the
 * server. Header names match in any letter case on both sides, so the cases pin down what happens
 * when two spellings of one name meet.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "auth/HTTPResponse.h"
#include "auth/TransportError.h"
#include "auth/URLRequest.h"

namespace ruzovired {
namespace {

TEST(HTTPResponse, ErrorMessageIsTheNonEmptyTextOfTheErrorMember) {
    struct Case {
        std::string_view body;
        std::optional<std::string> expected;
    };
    // The array case shows that the member counts only on a top-level object. The last case lacks
    // its closing brace: a body that does not parse as a whole gives no message, even though the
    // member itself is complete.
    for (const Case& c : {
             Case{R"({"error":"client_too_old","min_build":3})", "client_too_old"},
             Case{R"({"error":""})", std::nullopt},
             Case{R"({"error":42})", std::nullopt},
             Case{R"({"message":"x"})", std::nullopt},
             Case{R"([{"error":"x"}])", std::nullopt},
             Case{"", std::nullopt},
             Case{"<!DOCTYPE html><html></html>", std::nullopt},
             Case{R"({"error":"x")", std::nullopt},
         }) {
        // The extra parentheses keep the commas inside the braces from being read as macro
        // argument separators.
        EXPECT_EQ((HTTPResponse{400, std::string(c.body), {}}.errorMessage()), c.expected) << c.body;
    }
}

TEST(HTTPResponse, HeaderPrefersAnExactKeyThenIgnoresLetterCase) {
    // Only the lower-case retry-after exists, so "Retry-After" needs the fallback, while each
    // spelling of X-Id must find its own value.
    const HTTPResponse response{200, "", {{"retry-after", "30"}, {"X-Id", "exact"}, {"x-id", "lower"}}};
    EXPECT_EQ(response.header("Retry-After"), "30");
    EXPECT_EQ(response.header("X-Id"), "exact");
    EXPECT_EQ(response.header("x-id"), "lower");
    EXPECT_EQ(response.header("Missing"), std::nullopt);
}

TEST(URLRequest, SettingAHeaderReplacesOneOfTheSameNameInAnyLetterCase) {
    URLRequest request;
    request.setHeader("Content-Type", "application/json");
    request.setHeader("Authorization", "caller");
    request.setHeader("content-type", "text/plain");
    request.setHeader("AUTHORIZATION", "Bearer t");
    ASSERT_EQ(request.headers.size(), 2U);
    EXPECT_EQ(request.header("CONTENT-TYPE"), "text/plain");
    EXPECT_EQ(request.header("authorization"), "Bearer t");
    EXPECT_EQ(request.header("X-None"), std::nullopt);
}

TEST(TransportError, ClassifyKeepsTransportErrorsAndTreatsOthersAsPossiblyLanded) {
    const auto lookup = TransportError::unreachable("URLError.-1003");
    EXPECT_TRUE(lookup.provesRequestNeverLanded());
    EXPECT_EQ(lookup.description(), "unreachable(\"URLError.-1003\")");
    EXPECT_EQ(TransportError::classify(lookup), lookup);

    const auto timeout =
        TransportError::classify(std::make_exception_ptr(TransportError::noResponse("URLError.-1001")));
    EXPECT_EQ(timeout.kind(), TransportError::Kind::noResponse);
    EXPECT_FALSE(timeout.provesRequestNeverLanded());

    const auto other = TransportError::classify(std::make_exception_ptr(std::runtime_error("disk on fire")));
    EXPECT_EQ(other, TransportError::noResponse("disk on fire"));
    // A null pointer carries no proof either way, so it counts as a request that may have landed.
    EXPECT_EQ(TransportError::classify(std::exception_ptr()).kind(), TransportError::Kind::noResponse);
    EXPECT_EQ(TransportError::nonHTTPResponse().description(), "nonHTTPResponse");
    EXPECT_FALSE(TransportError::nonHTTPResponse().provesRequestNeverLanded());
}

}  // namespace
}  // namespace ruzovired
