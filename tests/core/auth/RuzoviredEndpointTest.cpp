/*
 * Checks the table of API endpoints and the URLs built from it. The first test pins the table's
 * size, its order at three positions, and the method and path of selected rows. The others cover
 * the two steps that turn a row into a URL: encoding an identifier so that it stays one path
 * segment, and placing the path on the origin of a base URL.
 */
#include "auth/RuzoviredEndpoint.h"

#include <gtest/gtest.h>

#include <set>

#include "support/Url.h"

namespace ruzovired {
namespace {

// Dereferences the parse result without a check, so pass only text that is known to parse.
Url url(std::string_view text) {
    return *Url::parse(text);
}

TEST(RuzoviredEndpoint, TableHoldsEveryCaseInOrderWithItsMethodAndPath) {
    const auto& all = RuzoviredEndpoint::allCases();
    // Adding or removing an endpoint means updating this count and the one for the names below.
    // Inserting one before position 18 also shifts the check on deviceStatus.
    ASSERT_EQ(all.size(), 27U);
    EXPECT_EQ(all.front(), RuzoviredEndpoint::registerDevice);
    EXPECT_EQ(all[18], RuzoviredEndpoint::deviceStatus);
    EXPECT_EQ(all.back(), RuzoviredEndpoint::hiddenMeetings);

    // A set drops duplicates, so reaching the full count at the end proves that no two endpoints
    // share a name.
    std::set<std::string_view> names;
    for (const auto endpoint : all) {
        names.insert(endpoint.name());
        EXPECT_TRUE(endpoint.path().starts_with(RuzoviredEndpoint::prefix)) << endpoint.name();
        // Registration is the one call that must work without a device proof; a new endpoint is
        // expected to require it.
        EXPECT_EQ(endpoint.requiresDeviceProof(), endpoint != RuzoviredEndpoint::registerDevice)
            << endpoint.name();
    }
    EXPECT_EQ(names.size(), 27U);

    struct Row {
        RuzoviredEndpoint endpoint;
        std::string_view method;
        std::string_view path;
    };
    // The path keeps its literal {id} marker here; the identifier is filled in only when a URL is
    // built.
    for (const Row& row : {
             Row{RuzoviredEndpoint::registerDevice, "POST", "/api/ruzovired/devices"},
             Row{RuzoviredEndpoint::deviceStatus, "GET", "/api/ruzovired/devices"},
             Row{RuzoviredEndpoint::recordings, "POST", "/api/ruzovired/recordings"},
             Row{RuzoviredEndpoint::recordingsPoll, "GET", "/api/ruzovired/recordings"},
             Row{RuzoviredEndpoint::closeAdhocMeeting, "PATCH", "/api/ruzovired/meetings/adhoc"},
             Row{RuzoviredEndpoint::classifyAdhocMeeting, "PATCH", "/api/ruzovired/meetings/adhoc"},
             Row{RuzoviredEndpoint::abortAdhocMeeting, "DELETE", "/api/ruzovired/meetings/adhoc"},
             Row{RuzoviredEndpoint::updateCalendar, "PUT", "/api/ruzovired/calendars/{id}"},
             Row{RuzoviredEndpoint::calendarVisibilityImpact, "GET",
                 "/api/ruzovired/calendars/{id}/visibility-impact"},
             Row{RuzoviredEndpoint::restoreMeeting, "DELETE", "/api/ruzovired/meetings/{id}/hide"},
         }) {
        EXPECT_EQ(row.endpoint.method(), row.method) << row.endpoint.name();
        EXPECT_EQ(row.endpoint.path(), row.path) << row.endpoint.name();
    }
    // Same method and path, still two endpoints.
    EXPECT_NE(RuzoviredEndpoint(RuzoviredEndpoint::closeAdhocMeeting),
              RuzoviredEndpoint(RuzoviredEndpoint::classifyAdhocMeeting));
}

TEST(RuzoviredEndpoint, PathIdentifiersAreEncodedDownToUnreservedCharacters) {
    struct Case {
        std::string_view id;
        std::string_view encoded;
    };
    // Encoding works byte by byte, so the two UTF-8 bytes C3 A9 become two escapes. Dots normally
    // pass through, as in "Ab-9_.~z", but an identifier that is just "." or ".." is escaped,
    // because URL handling would otherwise read it as a step within the path.
    for (const Case& c : {
             Case{"a/b c", "a%2Fb%20c"},
             Case{"@#/%?", "%40%23%2F%25%3F"},
             Case{"Ab-9_.~z", "Ab-9_.~z"},
             Case{"\xC3\xA9", "%C3%A9"},
             Case{".", "%2E"},
             Case{"..", "%2E%2E"},
             Case{"a+b=c", "a%2Bb%3Dc"},
         }) {
        EXPECT_EQ(RuzoviredEndpoint::encodePathID(c.id), c.encoded) << c.id;
    }
}

TEST(RuzoviredEndpoint, URLKeepsTheBaseOriginAndNeverLetsAnIdLeaveItsSegment) {
    // The base carries a path, a query and a fragment on purpose: only scheme, host and port may
    // appear in the results.
    const Url base = url("https://api.example.com:8443/app/?x=1#f");
    struct Case {
        RuzoviredEndpoint endpoint;
        std::optional<std::string> id;
        std::string_view expected;
    };
    // An identifier is ignored when the path has no marker for it. When a marker is left without
    // an identifier, it stays in the URL with its braces escaped as %7B and %7D, and no error is
    // raised.
    for (const Case& c : {
             Case{RuzoviredEndpoint::meetings, std::nullopt,
                  "https://api.example.com:8443/api/ruzovired/meetings"},
             Case{RuzoviredEndpoint::hideMeeting, "a/b c",
                  "https://api.example.com:8443/api/ruzovired/meetings/a%2Fb%20c/hide"},
             Case{RuzoviredEndpoint::hideMeeting, "..",
                  "https://api.example.com:8443/api/ruzovired/meetings/%2E%2E/hide"},
             Case{RuzoviredEndpoint::meetings, "ignored",
                  "https://api.example.com:8443/api/ruzovired/meetings"},
             Case{RuzoviredEndpoint::updateCalendar, std::nullopt,
                  "https://api.example.com:8443/api/ruzovired/calendars/%7Bid%7D"},
         }) {
        EXPECT_EQ(c.endpoint.url(base, c.id).string(), c.expected) << c.endpoint.name();
    }
    // These two endpoints differ only in method, which is not part of a URL, so their URLs are
    // equal.
    EXPECT_EQ(RuzoviredEndpoint(RuzoviredEndpoint::recordings).url(base),
              RuzoviredEndpoint(RuzoviredEndpoint::recordingsPoll).url(base));
    // A base with or without its trailing slash must give the same URL, with no doubled or missing
    // slash.
    EXPECT_EQ(RuzoviredEndpoint(RuzoviredEndpoint::deals).url(url("https://h.example")),
              RuzoviredEndpoint(RuzoviredEndpoint::deals).url(url("https://h.example/")));
}

}  // namespace
}  // namespace ruzovired
