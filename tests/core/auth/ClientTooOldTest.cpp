/*
 * Checks how a server answer that refuses an outdated client is decoded, how that refusal is
 * remembered, and what the user is told about it. Decoding gives an optional: no value means the
 * answer is not this refusal, while a default ClientTooOld means it is one whose details were
 * absent or unusable. The latch test feeds such values to a holder that keeps the first and
 * reports it through a callback. The last test pins the exact wording with and without a known
 * build.
 */
#include <gtest/gtest.h>

#include <vector>

#include "auth/ClientTooOld.h"
#include "auth/ClientTooOldCopy.h"
#include "auth/ClientTooOldLatch.h"
#include "auth/HTTPResponse.h"

namespace ruzovired {
namespace {

// A bad field is dropped without losing the refusal itself. The numeric forms 1234, "1234" and
// 1234.9 all give 1234, whereas "12a", " 1234" and 1e300 give no build. A URL needs a host and the
// https scheme in either case, and its text is kept as sent.
TEST(ClientTooOld, DecodesOnlyA426NamingTheCodeAndKeepsOnlySoundFields) {
    struct Case {
        int status;
        std::string_view body;
        std::optional<ClientTooOld> expected;
    };
    const std::string url = "https://example.com/download";
    for (
        const Case& c : {
            Case{
                426,
                R"({"error":"client_too_old","min_build":1234,"download_url":"https://example.com/download"})",
                ClientTooOld{1234, url}},
            Case{426, R"({"error":"client_too_old","min_build":"1234"})", ClientTooOld{1234, {}}},
            Case{426, R"({"error":"client_too_old","min_build":"+12"})", ClientTooOld{12, {}}},
            Case{426, R"({"error":"client_too_old","min_build":1234.9})", ClientTooOld{1234, {}}},
            Case{426, R"({"error":"client_too_old","min_build":"12a"})", ClientTooOld{}},
            Case{426, R"({"error":"client_too_old","min_build":" 1234"})", ClientTooOld{}},
            Case{426, R"({"error":"client_too_old","min_build":1e300})", ClientTooOld{}},
            Case{426, R"({"error":"client_too_old","download_url":"HTTPS://example.com/x"})",
                 ClientTooOld{{}, "HTTPS://example.com/x"}},
            Case{426, R"({"error":"client_too_old","download_url":"http://example.com/x"})", ClientTooOld{}},
            Case{426, R"({"error":"client_too_old","download_url":"https:///x"})", ClientTooOld{}},
            Case{426, R"({"error":"client_too_old"})", ClientTooOld{}},
            Case{426, R"({"error":"upgrade"})", std::nullopt},
            Case{426, "", std::nullopt},
            Case{400, R"({"error":"client_too_old"})", std::nullopt},
        }) {
        EXPECT_EQ(ClientTooOld::decode(HTTPResponse{c.status, std::string(c.body), {}}), c.expected)
            << c.body;
    }
    EXPECT_TRUE(ClientTooOld::fallbackDownloadURL().starts_with("https://"));
}

TEST(ClientTooOldLatch, LatchesTheFirstRefusalOnceAndKeepsIt) {
    std::vector<ClientTooOld> announced;
    // The callback refers to the latch it is being passed to. That works because it runs from
    // latch(), after construction has finished.
    ClientTooOldLatch latch([&](const ClientTooOld& refusal) {
        // The callback runs after unlocking: reading the latch here must not deadlock.
        EXPECT_TRUE(latch.isLatched());
        announced.push_back(refusal);
    });
    EXPECT_FALSE(latch.isLatched());
    EXPECT_EQ(latch.refusal(), std::nullopt);

    EXPECT_TRUE(latch.latch(ClientTooOld{1234, {}}));
    // The second refusal returns false, does not replace build 1234 and is not announced, so the
    // list below still holds one entry.
    EXPECT_FALSE(latch.latch(ClientTooOld{2000, {}}));
    EXPECT_TRUE(latch.isLatched());
    EXPECT_EQ(latch.refusal(), (ClientTooOld{1234, {}}));
    EXPECT_EQ(announced, (std::vector<ClientTooOld>{ClientTooOld{1234, {}}}));

    // A latch built without a callback still accepts a refusal, even one that carries no details.
    ClientTooOldLatch silent;
    EXPECT_TRUE(silent.latch(ClientTooOld{}));
}

TEST(ClientTooOldCopy, BodyIsOneSentenceWithTheBuildOnlyWhenKnown) {
    EXPECT_EQ(
        ClientTooOldCopy::body(std::nullopt),
        "Orvik no longer accepts this build, so new recordings can\u2019t start until you update, though "
        "anything already recorded keeps uploading.");
    EXPECT_EQ(
        ClientTooOldCopy::body(1234),
        "Orvik no longer accepts this build \u2014 your workspace now needs build 1234 or newer, so new "
        "recordings can\u2019t start until you update, though anything already recorded keeps uploading.");
    EXPECT_EQ(ClientTooOldCopy::checkingForUpdate, "Checking for an update\u2026");
}

}  // namespace
}  // namespace ruzovired
