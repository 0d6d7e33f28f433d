/*
 * Checks the headers added to outgoing requests for the client build and for deployment
 * protection, and how an HTML body is told from other answers. The parsing rules run as tables of
 * input and expected result. The header tests apply values to a URLRequest and read its headers
 * back.
 */
#include <gtest/gtest.h>

#include "auth/ClientBuild.h"
#include "auth/DeploymentProtection.h"
#include "auth/URLRequest.h"

namespace ruzovired {
namespace {

TEST(ClientBuild, NormalizedKeepsOneToFifteenAsciiDigitsAfterTrimming) {
    struct Case {
        std::optional<std::string> build;
        std::optional<std::string> expected;
    };
    // Trimming covers the Unicode spaces U+00A0 and U+3000 too, but the non-ASCII digits U+0661
    // and U+0662 are refused. Fifteen digits pass whole, while sixteen give nothing instead of
    // being cut short.
    for (const Case& c : {
             Case{" 1234\n", "1234"},
             Case{"\t\u00A07\u3000", "7"},
             Case{"123456789012345", "123456789012345"},
             Case{"1234567890123456", std::nullopt},
             Case{"1234a", std::nullopt},
             Case{"12 34", std::nullopt},
             Case{"", std::nullopt},
             Case{" \n ", std::nullopt},
             Case{"\u0661\u0662", std::nullopt},
             Case{"-12", std::nullopt},
             Case{std::nullopt, std::nullopt},
         }) {
        EXPECT_EQ(ClientBuild::normalized(c.build), c.expected) << c.build.value_or("(none)");
    }
}

TEST(ClientBuild, ApplySetsThePlatformAlwaysAndTheBuildWhenValid) {
    URLRequest request;
    ClientBuild::apply(std::string("12x"), request);
    EXPECT_EQ(request.header("X-Orvik-Platform"), "linux");
    EXPECT_EQ(request.header("X-Orvik-Build"), std::nullopt);
    // The same request is used again: the refused "12x" left no build header, and " 77 " now adds
    // one, trimmed to "77".
    ClientBuild::apply(std::string(" 77 "), request);
    EXPECT_EQ(request.header("X-Orvik-Build"), "77");
}

TEST(DeploymentProtection, BypassHeadersOnlyForANonEmptyValue) {
    URLRequest none;
    DeploymentProtection::apply(std::nullopt, none);
    // Absent and empty values go into one request, so a header added by either call fails the
    // check below.
    DeploymentProtection::apply(std::string(), none);
    EXPECT_TRUE(none.headers.empty());

    URLRequest request;
    DeploymentProtection::apply(std::string("secret"), request);
    EXPECT_EQ(request.header("x-vercel-protection-bypass"), "secret");
    EXPECT_EQ(request.header("x-vercel-set-bypass-cookie"), "false");
}

TEST(DeploymentProtection, DiagnosesHtmlPagesOnly) {
    struct Case {
        std::string_view body;
        bool diagnosed;
    };
    // Leading spaces, tabs, CR and LF are skipped and letter case is ignored, but a form feed is
    // not skipped, so "\f<html>" is not diagnosed. The cut-off "<htm" does not count either.
    for (const Case& c : {
             Case{"<!DOCTYPE html><html>", true},
             Case{" \t\r\n<HTML lang=en>", true},
             Case{"<!doctype html>", true},
             Case{"{\"meetings\":[]}", false},
             Case{"<?xml version=\"1.0\"?>", false},
             Case{"\f<html>", false},
             Case{"", false},
             Case{"<htm", false},
         }) {
        EXPECT_EQ(DeploymentProtection::diagnose(c.body).has_value(), c.diagnosed) << c.body;
    }
    // Only the start of the message is pinned, so its ending can change without failing here.
    EXPECT_TRUE(DeploymentProtection::diagnose("<html>")->starts_with(
        "the server replied with HTML, not JSON \u2014 this is what Vercel's deployment-protection login "
        "page"));
}

}  // namespace
}  // namespace ruzovired
