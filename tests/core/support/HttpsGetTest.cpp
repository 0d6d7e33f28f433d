/*
 * Tests an https download against real servers on the loopback interface. Each test scripts an
 * answer for a path, fetches it with options that carry the size cap, the CA file and sometimes a
 * stop token, and compares the outcome as a short text. The servers also record what reached them,
 * which shows what was never sent. Together the tests cover the size cap, redirects, certificate
 * trust and cancellation.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <variant>

#include "common/Patience.h"
#include "common/TempDir.h"
#include "servers/LoopbackCertificate.h"
#include "servers/LoopbackServer.h"
#include "support/HttpsGet.h"

namespace ruzovired {
namespace {

using testing::LoopbackAnswer;
using testing::LoopbackCertificate;
using testing::LoopbackServer;
using testing::TempDir;

// The avatars' cap: a body of this size passes, one byte more does not.
constexpr std::uint64_t httpsGetCap = 2'097'152;

// An https server with a certificate made for this test, and a CA file that trusts only it.
struct HttpsGetServer {
    // Members are built in the order they are declared, and this order matters: the server takes
    // the finished certificate and the CA path needs the folder.
    TempDir folder;
    LoopbackCertificate certificate = LoopbackCertificate::make();
    LoopbackServer server{certificate};
    std::string caFile = (folder / "authority.pem").string();

    // The authority is written before the constructor returns, so the file exists before any
    // request names it in its options.
    HttpsGetServer() { certificate.writeAuthority(caFile); }

    HttpsGet::Options options(std::uint64_t maxBytes = httpsGetCap) const {
        HttpsGet::Options options;
        options.maxBytes = maxBytes;
        options.caFile = caFile;
        return options;
    }
    std::string url(const std::string& path) const { return server.baseURL() + path; }
};

LoopbackAnswer httpsGetBody(std::uint64_t size) {
    LoopbackAnswer answer;
    answer.body.assign(size, 'a');
    return answer;
}

// Turns either side of the result into text, so one string comparison covers status, body size and
// kind of failure, and a mismatch is readable. A 404 is a response here, not a failure.
std::string httpsGetOutcome(const HttpsGet::Result& result) {
    if (const auto* response = std::get_if<HttpsGet::Response>(&result)) {
        return "status " + std::to_string(response->status) + ", " + std::to_string(response->body.size()) +
               " bytes";
    }
    switch (std::get<HttpsGet::Failure>(result)) {
        case HttpsGet::Failure::refusedURL:
            return "refusedURL";
        case HttpsGet::Failure::tooLarge:
            return "tooLarge";
        case HttpsGet::Failure::transfer:
            return "transfer";
        case HttpsGet::Failure::cancelled:
            return "cancelled";
    }
    // Reached only by a value outside the named failures. The switch has no default, so compilers
    // that check enum switches can point out a new one.
    return "?";
}

TEST(HttpsGetOverHttps, BodiesUpToTheCapArriveAndLongerOnesStopWithoutWaitingForTheirEnd) {
    struct Case {
        const char* name;
        LoopbackAnswer answer;
        std::string expected;
    };
    // The cap is inclusive and is tested both with a declared length and with a chunked body,
    // which declares none. A body that ends early, 1000 bytes of a declared 5000, must count as a
    // failed transfer and not as a short success.
    const std::vector<Case> cases = {
        {"exactly the cap, by Content-Length", httpsGetBody(httpsGetCap), "status 200, 2097152 bytes"},
        {"exactly the cap, chunked", httpsGetBody(httpsGetCap).chunkedBody(), "status 200, 2097152 bytes"},
        // Nothing of the body is ever sent: only the declared length can stop it.
        {"one over the cap, by Content-Length",
         LoopbackAnswer().declaringLength(httpsGetCap + 1).stalledAfterBody(), "tooLarge"},
        // The body never ends: only counting what arrives can stop it.
        {"one over the cap, chunked", httpsGetBody(httpsGetCap + 1).chunkedBody().stalledAfterBody(),
         "tooLarge"},
        {"ended by the server short of its Content-Length", httpsGetBody(1000).declaringLength(5000),
         "transfer"},
        {"an error status", LoopbackAnswer::withStatus(404), "status 404, 0 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case keeps the script and the request count apart.
        HttpsGetServer https;
        https.server.script("GET", "/avatar.png", c.answer);
        EXPECT_EQ(httpsGetOutcome(HttpsGet::get(https.url("/avatar.png"), https.options())), c.expected);
        // One request means that a failed or oversized transfer is not tried again.
        EXPECT_EQ(https.server.requestCount("GET", "/avatar.png"), 1U);
    }
}

TEST(HttpsGetOverHttps, RedirectsAreFollowedOnlyToHttps) {
    struct Case {
        const char* name;
        bool toPlainHttp;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"to https", false, "status 200, 4 bytes"},
        {"to http", true, "transfer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpsGetServer https;
        LoopbackServer plain;
        // Both servers offer the same four bytes, so following the plain redirect would give
        // "status 200, 4 bytes" and show up as a wrong outcome.
        for (LoopbackServer* server : {&https.server, &plain}) {
            server->script("GET", "/moved.png", httpsGetBody(4));
        }
        const std::string target = (c.toPlainHttp ? plain.baseURL() : https.server.baseURL()) + "/moved.png";
        https.server.script("GET", "/avatar.png",
                            LoopbackAnswer::withStatus(302).withHeader("Location", target));
        EXPECT_EQ(httpsGetOutcome(HttpsGet::get(https.url("/avatar.png"), https.options())), c.expected);
        EXPECT_EQ(plain.requests().size(), 0U) << "nothing goes out in the clear";
    }
}

TEST(HttpsGetOverHttps, AServerTheCaFileDoesNotVouchForIsRefusedBeforeAnyRequest) {
    struct Case {
        const char* name;
        std::optional<std::string> caFile;
    };
    HttpsGetServer https;
    HttpsGetServer other;
    // The certificate was made for this test, so neither the system's authorities nor the other
    // server's own authority can have signed it.
    const std::vector<Case> cases = {
        {"the system's authorities", std::nullopt},
        {"another authority", other.caFile},
    };
    https.server.script("GET", "/avatar.png", httpsGetBody(4));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpsGet::Options options = https.options();
        options.caFile = c.caFile;
        EXPECT_EQ(httpsGetOutcome(HttpsGet::get(https.url("/avatar.png"), options)), "transfer");
    }
    // Checked after both cases: the TLS handshake has to fail before the GET is sent, so the
    // server has no request on record.
    EXPECT_TRUE(https.server.requests().empty());
}

TEST(HttpsGetOverHttps, TheStopTokenEndsATransferTheServerHolds) {
    HttpsGetServer https;
    https.server.script("GET", "/avatar.png", httpsGetBody(4).heldUntilReleased());
    std::stop_source stop;
    HttpsGet::Options options = https.options();
    options.stop = stop.get_token();
    // The download blocks its thread, so it runs on another one while the test thread asks for the
    // stop.
    auto result =
        std::async(std::launch::async, [&] { return HttpsGet::get(https.url("/avatar.png"), options); });
    // The stop must come while the server is holding the request. Asked for earlier, it could end
    // the call before any transfer had begun.
    ASSERT_TRUE(https.server.waitForHeld(1));
    stop.request_stop();
    // The answer is still held at this point, so only the stop can have ended the call. Releasing
    // it earlier would let the transfer finish by itself.
    ASSERT_EQ(result.wait_for(ruzovired::testing::kPatience), std::future_status::ready);
    EXPECT_EQ(httpsGetOutcome(result.get()), "cancelled");
    https.server.releaseHeld();
}

}  // namespace
}  // namespace ruzovired
