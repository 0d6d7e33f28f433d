#include "support/Url.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ruzovired {
namespace {

struct ParsedCase {
    const char* text;
    const char* scheme;
    const char* host;
    std::optional<int> port;
    const char* path;
    const char* query;
    const char* fragment;
};

TEST(Url, ParsesAbsoluteUrlsKeepingTheTextAsWritten) {
    const ParsedCase cases[] = {
        {"https://h.example", "https", "h.example", std::nullopt, "/", "", ""},
        {"HTTPS://h.example/a/b?x=1#top", "HTTPS", "h.example", std::nullopt, "/a/b", "x=1", "top"},
        {"http://localhost:3000", "http", "localhost", 3000, "/", "", ""},
        {"http://[::1]:8080/x", "http", "::1", 8080, "/x", "", ""},
        {"http://127.0.0.1/a/../b", "http", "127.0.0.1", std::nullopt, "/a/../b", "", ""},
        {"ftp://files.example/pub", "ftp", "files.example", std::nullopt, "/pub", "", ""},
        {"orvik://auth-callback?state=s&code=c", "orvik", "auth-callback", std::nullopt, "/",
         "state=s&code=c", ""},
    };
    for (const auto& expected : cases) {
        auto url = Url::parse(expected.text);
        ASSERT_TRUE(url) << expected.text;
        EXPECT_EQ(url->string(), expected.text);
        EXPECT_EQ(url->scheme(), expected.scheme) << expected.text;
        EXPECT_EQ(url->host(), expected.host) << expected.text;
        EXPECT_EQ(url->port(), expected.port) << expected.text;
        EXPECT_EQ(url->path(), expected.path) << expected.text;
        EXPECT_EQ(url->query(), expected.query) << expected.text;
        EXPECT_EQ(url->fragment(), expected.fragment) << expected.text;
    }
}

TEST(Url, RejectsTextWithoutSchemeOrHost) {
    for (const char* text : {
             "",
             "localhost:3000",  // host and port, no scheme
             "https:/path",     // one slash: no host
             "https:///path",   // empty host
             "https://?q=1",
             "h.example/path",      // no scheme
             "://h.example",        // empty scheme
             "https://h .example",  // space in the host
             " https://h.example",
             "https://h.example:99999",
         }) {
        EXPECT_FALSE(Url::parse(text)) << '"' << text << '"';
    }
}

struct JoinCase {
    const char* base;
    const char* path;
    const char* joined;
};

TEST(Url, JoinKeepsSchemeHostAndPortAndDropsTheRestOfTheBase) {
    const JoinCase cases[] = {
        {"https://h.example", "api/ruzovired/devices", "https://h.example/api/ruzovired/devices"},
        {"https://h.example/", "api/ruzovired/devices", "https://h.example/api/ruzovired/devices"},
        {"https://h.example/", "/api/ruzovired/devices", "https://h.example/api/ruzovired/devices"},
        {"https://h.example/base/path/?q=1#frag", "auth/v1/token", "https://h.example/auth/v1/token"},
        {"http://localhost:3000/", "x", "http://localhost:3000/x"},
        {"http://[::1]:8080", "x", "http://[::1]:8080/x"},
        {"https://user:secret@h.example", "x", "https://h.example/x"},
        // Encoded segments are taken as text: no dot-segment removal climbs the path.
        {"https://h.example", "api/%2E%2E/x", "https://h.example/api/%2E%2E/x"},
        {"https://h.example", "a/../b", "https://h.example/a/../b"},
        {"https://h.example", "", "https://h.example/"},
    };
    for (const auto& expected : cases) {
        auto base = Url::parse(expected.base);
        ASSERT_TRUE(base) << expected.base;
        EXPECT_EQ(joinURL(*base, expected.path).string(), expected.joined)
            << expected.base << " + " << expected.path;
    }
    auto bare = Url::parse("https://h.example");
    auto slashed = Url::parse("https://h.example/");
    EXPECT_EQ(joinURL(*bare, "a/b"), joinURL(*slashed, "a/b"));
}

TEST(Url, JoinRefusesAPathAUrlCannotCarry) {
    auto base = Url::parse("https://h.example");
    EXPECT_THROW(joinURL(*base, "has space"), std::invalid_argument);
}

TEST(Url, PercentEncodingLeavesOnlyUnreservedCharactersAndNeverADotSegment) {
    const std::pair<const char*, const char*> cases[] = {
        {"AZaz09-._~", "AZaz09-._~"},
        {"a/b", "a%2Fb"},
        {"a b?c#d%e", "a%20b%3Fc%23d%25e"},
        {".", "%2E"},
        {"..", "%2E%2E"},
        {"...", "..."},
        {"file.txt", "file.txt"},
        {"é", "%C3%A9"},
        {"", ""},
    };
    for (const auto& [segment, encoded] : cases) {
        EXPECT_EQ(percentEncodePathSegment(segment), encoded) << segment;
    }
}

}  // namespace
}  // namespace ruzovired
