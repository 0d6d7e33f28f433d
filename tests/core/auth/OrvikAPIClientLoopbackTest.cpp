// The client end to end: real HTTP to a loopback workspace server and auth provider.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "ClientTestKit.h"
#include "auth/APIError.h"
#include "auth/OrvikAPIClient.h"
#include "auth/doubles/InMemoryCredentialStore.h"
#include "diagnostics/LogEvent.h"
#include "servers/LoopbackClient.h"
#include "servers/LoopbackServer.h"
#include "support/SystemMonotonicClock.h"

namespace ruzovired {
namespace {

using testing::CapturingEventLog;
using testing::LoopbackAnswer;
using testing::LoopbackClient;
using testing::LoopbackServer;
using testing::storePairing;

// Gives each test its own server, paired credentials and client parts. The order of the members
// matters: loopback is built from server and store, and events is taken from loopback, so each
// must be declared after what it uses.
class OrvikAPIClientLoopbackTest : public ::testing::Test {
  protected:
    void SetUp() override { storePairing(*store); }

    std::shared_ptr<OrvikAPIClient> makeClient(const std::string& base) {
        // The build number is passed with a space and a line break around it; the header check in
        // the first test expects plain "1234", so the padding must be gone before sending.
        return loopback.client(5, std::string(" 1234\n"), base);
    }

    LoopbackServer server;
    std::shared_ptr<InMemoryCredentialStore> store = std::make_shared<InMemoryCredentialStore>();
    LoopbackClient loopback{server, store};
    std::shared_ptr<CapturingEventLog> events = loopback.events;
};

TEST_F(OrvikAPIClientLoopbackTest, ADeviceStatusRequestCarriesEveryHeaderAndASortedQuery) {
    server.script("GET", "/api/ruzovired/devices", LoopbackAnswer::json(200, R"({"ok":true})"));
    auto client = makeClient(server.baseURL() + "/some/base/");
    // The query is given as b, a and must arrive as a=1&b=2. The caller's own Authorization header
    // must lose to the stored token, and the path of the base URL must not show up in the target.
    const RuzoviredRequest request(RuzoviredEndpoint::deviceStatus, std::nullopt, std::nullopt,
                                   {{"b", "2"}, {"a", "1"}}, {{"Authorization", "Bearer caller"}});
    EXPECT_EQ(client->send(request).body, R"({"ok":true})");

    const auto received = server.requests().at(0);
    EXPECT_EQ(received.target, "/api/ruzovired/devices?a=1&b=2");
    EXPECT_EQ(received.header("X-Orvik-Platform"), "linux");
    EXPECT_EQ(received.header("X-Orvik-Build"), "1234");
    EXPECT_EQ(received.header("Authorization"), "Bearer at-1");
    EXPECT_EQ(received.header("X-Orvik-Org"), "org-1");
    EXPECT_EQ(received.header("X-Orvik-Device"), "dev-1");
    EXPECT_EQ(received.header("X-Orvik-Device-Proof"), "secret-1");
}

// A server that keeps every answer trickling never lets the line idle: one call still ends within
// the client's limit on the real clock, its time-out sent again once. The limit here is short; the
// application's is the same share of three minutes.
TEST_F(OrvikAPIClientLoopbackTest, OneCallAgainstAServerTricklingItsAnswerEndsWithinTheCallLimit) {
    // Two bytes every tenth of a second: never idle, and forty seconds for the whole body.
    server.script(
        "GET", "/api/ruzovired/devices",
        LoopbackAnswer::json(200, std::string(800, ' ')).drippedEvery(std::chrono::milliseconds(100)));
    constexpr double kCallLimit = 3;
    // Built by hand because this test needs the real clock and its own call limit. The callable
    // that picks a value between two bounds returns the lower one, which keeps chance out of the
    // timing.
    OrvikAPIClient client(
        *Url::parse(server.baseURL()), store, loopback.transport, loopback.refresher, loopback.throttle,
        std::make_shared<SystemMonotonicClock>(), PairingState::paired, 5, std::nullopt, std::nullopt,
        nullptr, loopback.sleeper, [](double lower, double) { return lower; }, kCallLimit);
    const auto started = std::chrono::steady_clock::now();
    try {
        client.send(RuzoviredRequest(RuzoviredEndpoint::deviceStatus));
        ADD_FAILURE() << "the trickled answer was waited for to its end";
    } catch (const APIError& error) {
        // The first exchange may use two of the three seconds and the second gets only what is
        // left, so the deadline ends the call after two attempts, before the attempt budget is
        // used up.
        EXPECT_EQ(error, APIError::unavailable("transport failure after 2 attempts"));
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;

    // Each exchange alone may last two seconds: two whole ones would take four, the six of the
    // budget twelve. A second is left for a loaded machine to notice the deadline.
    EXPECT_LT(took.count(), kCallLimit + 1);
    // Confirms on the server's side that both attempts were really sent.
    EXPECT_EQ(server.requestCount("GET", "/api/ruzovired/devices"), 2U);
}

TEST_F(OrvikAPIClientLoopbackTest, WithoutADeviceSecretNothingIsSentAndRepairIsRequired) {
    store->deleteItem(CredentialItem::deviceSecret);
    auto client = makeClient(server.baseURL());
    // The second round shows that the refusal lasts: the client still needs repair and fails in
    // the same way, again without sending anything.
    for (int i = 0; i < 2; ++i) {
        try {
            client->send(RuzoviredRequest(RuzoviredEndpoint::deviceStatus));
            FAIL() << "sent without a device secret";
        } catch (const APIError& error) {
            EXPECT_STREQ(
                error.what(),
                "This device's access was revoked, or your org membership changed \u2014 sign in again");
        }
        EXPECT_EQ(client->pairingState(), PairingState::repairRequired);
    }
    // Covers every path, so an attempt to refresh the token would be noticed here too.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(OrvikAPIClientLoopbackTest, IdsStayInsideTheirSegmentOnTheWire) {
    server.script("POST", "/api/ruzovired/meetings/a%2Fb%20c/hide", LoopbackAnswer::json(200, "{}"));
    server.script("POST", "/api/ruzovired/meetings/%2E%2E/hide", LoopbackAnswer::json(200, "{}"));
    auto client = makeClient(server.baseURL());
    // The slash and the space are escaped, so "a/b c" stays one segment. A plain ".." would mean
    // the parent segment and turn /api/ruzovired/meetings/../hide into /api/ruzovired/hide,
    // another endpoint, so its dots are escaped as well.
    for (const char* id : {"a/b c", ".."}) {
        client->send(RuzoviredRequest(RuzoviredEndpoint::hideMeeting, std::string(id), std::string("{}")));
    }
    const auto received = server.requests();
    ASSERT_EQ(received.size(), 2U);
    EXPECT_EQ(received[0].target, "/api/ruzovired/meetings/a%2Fb%20c/hide");
    EXPECT_EQ(received[1].target, "/api/ruzovired/meetings/%2E%2E/hide");
}

TEST_F(OrvikAPIClientLoopbackTest, TenConcurrentRefusalsShareOneRefresh) {
    constexpr std::size_t kCallers = 10;
    // Every request carrying the old token is refused, held until all ten have been refused.
    server.respond("GET", "/api/ruzovired/devices", [](const testing::RecordedRequest& request) {
        // Holding the refusals makes sure all ten callers have sent the old token before any of
        // them can refresh. Otherwise a late caller could start with at-2, never be refused, and
        // the request count below would fall short.
        if (request.header("Authorization") == "Bearer at-1") {
            return LoopbackAnswer::json(401, R"({"error":"jwt_expired"})").heldUntilReleased();
        }
        // Sends the received token back as the body, so each caller's result shows which token its
        // accepted request carried.
        return LoopbackAnswer::json(200, *request.header("Authorization"));
    });
    server.script("POST", "/auth/v1/token",
                  LoopbackAnswer::json(200, R"({"access_token":"at-2","refresh_token":"rt-2"})"));
    auto client = makeClient(server.baseURL());

    std::vector<std::future<HTTPResponse>> sends;
    for (std::size_t i = 0; i < kCallers; ++i) {
        // std::launch::async is needed: under the default policy a call may be deferred until
        // get(), and the server would then wait in vain for ten held requests.
        sends.push_back(std::async(std::launch::async, [&] {
            return client->send(RuzoviredRequest(RuzoviredEndpoint::deviceStatus));
        }));
    }
    ASSERT_TRUE(server.waitForHeld(kCallers));
    server.releaseHeld();
    for (auto& send : sends) {
        EXPECT_EQ(send.get().body, "Bearer at-2");
    }

    EXPECT_EQ(server.requestCount("POST", "/auth/v1/token"), 1U);
    // Ten refused requests plus ten repeated with the new token make twenty.
    EXPECT_EQ(server.requestCount("GET", "/api/ruzovired/devices"), 2 * kCallers);
    const auto refreshes = events->events();
    // One event for ten callers: those that only waited for the shared refresh must not log one of
    // their own.
    ASSERT_EQ(refreshes.size(), 1U);
    EXPECT_NE(refreshes[0].line({}).find("authRefresh outcome=succeeded"), std::string::npos)
        << refreshes[0].line({});
    for (const auto& received : server.requests()) {
        if (received.method == "POST") {
            // The script and the count above match on the path alone, so the query has to be
            // checked on the recorded target.
            EXPECT_EQ(received.target, "/auth/v1/token?grant_type=refresh_token");
        }
    }
    EXPECT_EQ(client->pairingState(), PairingState::paired);
}

TEST_F(OrvikAPIClientLoopbackTest, ARefusalAfterARefreshEndsInRepair) {
    // Refuses whatever token arrives, so the renewed at-2 is turned down like at-1. One refresh
    // and one repeat are allowed; the second refusal must end the call instead of starting another
    // refresh, which would loop for as long as the server refuses.
    server.script("GET", "/api/ruzovired/devices", LoopbackAnswer::json(401, "{}"));
    server.script("POST", "/auth/v1/token",
                  LoopbackAnswer::json(200, R"({"access_token":"at-2","refresh_token":"rt-2"})"));
    auto client = makeClient(server.baseURL());
    EXPECT_THROW(client->send(RuzoviredRequest(RuzoviredEndpoint::deviceStatus)), APIError);
    EXPECT_EQ(client->pairingState(), PairingState::repairRequired);
    EXPECT_EQ(server.requestCount("GET", "/api/ruzovired/devices"), 2U);
    EXPECT_EQ(server.requestCount("POST", "/auth/v1/token"), 1U);
}

TEST_F(OrvikAPIClientLoopbackTest, AServerThatClosesTheConnectionIsATransportFailure) {
    server.script("GET", "/api/ruzovired/devices", LoopbackAnswer::dropped());
    auto client = makeClient(server.baseURL());
    try {
        client->send(RuzoviredRequest(RuzoviredEndpoint::deviceStatus));
        FAIL() << "a dropped connection succeeded";
    } catch (const APIError& error) {
        // Here each attempt fails at once, so the number of attempts ends the call and not the
        // time limit. The server's count must agree with the number in the message.
        EXPECT_EQ(error, APIError::unavailable("transport failure after 6 attempts"));
    }
    EXPECT_EQ(server.requestCount("GET", "/api/ruzovired/devices"), 6U);
}

}  // namespace
}  // namespace ruzovired
