/*
 * Tests the refresh of a paired device's status, which asks the server for the device's dates and
 * identity, stores them and returns them. The full API client runs over a loopback server, with a
 * fake clock and sleeper so that no real waiting is involved. The client and the status object
 * share one credential store: the client reads its request headers from it, and the status object
 * writes the facts into it. Several tests therefore check that malformed answers, or a sign-out
 * during the request, leave nothing wrong behind in that store.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "auth/APIError.h"
#include "auth/DeviceStatus.h"
#include "auth/DeviceStatusError.h"
#include "auth/OrvikAPIClient.h"
#include "auth/PairingState.h"
#include "auth/RequestThrottle.h"
#include "auth/TokenRefresher.h"
#include "auth/URLSessionTransport.h"
#include "auth/doubles/InMemoryCredentialStore.h"
#include "servers/LoopbackServer.h"
#include "support/doubles/ManualClock.h"
#include "support/doubles/ManualSleeper.h"

namespace ruzovired {
namespace {

using testing::LoopbackAnswer;
using testing::LoopbackServer;

constexpr const char* kStatusDevicesPath = "/api/ruzovired/devices";

class DeviceStatusTest : public ::testing::Test {
  protected:
    LoopbackServer server;
    std::shared_ptr<InMemoryCredentialStore> store = std::make_shared<InMemoryCredentialStore>();
    std::shared_ptr<FakeMonotonicClock> clock = std::make_shared<FakeMonotonicClock>(100);
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    std::shared_ptr<OrvikAPIClient> client;

    // Saves all five pairing items before the client is built, since a missing one changes the
    // client's state, as the last test shows.
    void SetUp() override {
        store->save(CredentialItem::refreshToken, "refresh-1");
        store->save(CredentialItem::accessToken, "access-1");
        store->save(CredentialItem::orgId, "org-1");
        store->save(CredentialItem::deviceId, "dev-1");
        store->save(CredentialItem::deviceSecret, "secret-1");
        // The refresh function throws, so a test that unexpectedly triggers a token refresh fails
        // instead of quietly getting a new token.
        auto refresher = TokenRefresher::create(
            store, clock, nullptr,
            [](const std::string&) -> HTTPResponse { throw std::logic_error("no refresh expected"); });
        client = std::make_shared<OrvikAPIClient>(
            *Url::parse(server.baseURL()), store, std::make_shared<URLSessionTransport>(), refresher,
            std::make_shared<RequestThrottle>(5, clock, sleeper), clock, PairingState::paired, 0,
            std::nullopt, std::string(" 1234\n"), nullptr, sleeper);
    }

    // Each call makes a new object over the same client and store, so state carried between calls
    // lives in those two.
    DeviceStatus status() { return DeviceStatus(client, store); }

    // Catches only DeviceStatusError, so an APIError would leave this helper and fail the test
    // that called it. If nothing is thrown, the failure is recorded and a placeholder is returned.
    DeviceStatusError statusFailure() {
        try {
            status().refresh();
        } catch (const DeviceStatusError& error) {
            return error;
        }
        ADD_FAILURE() << "the refresh succeeded";
        return DeviceStatusError::malformedResponse();
    }

    // Plants older facts, so a test can tell whether a refresh replaced them, deleted them or left
    // them alone.
    void storeCachedFacts() {
        store->save(CredentialItem::deviceRegisteredAt, "2024-01-01T00:00:00Z");
        store->save(CredentialItem::deviceLastSeenAt, "2024-01-01T00:00:00Z");
        store->save(CredentialItem::identityDisplayName, "Old name");
        store->save(CredentialItem::identityEmail, "old@example.com");
    }
};

TEST_F(DeviceStatusTest, AnswerIsStoredAndReturned) {
    using namespace std::chrono;
    server.script(
        "GET", kStatusDevicesPath,
        LoopbackAnswer::json(
            200, R"({"registeredAt":"2025-03-05T14:07:09.123Z","lastSeenAt":"2025-03-05T14:07:10Z",)"
                 R"("me":{"displayName":"Ada","email":"ada@example.com","avatarUrl":7}})"));
    auto result = status().refresh();
    ASSERT_TRUE(result.dates.registeredAt && result.dates.lastSeenAt);
    // From 09.123 to 10.000 seconds is 877 milliseconds.
    EXPECT_EQ(*result.dates.lastSeenAt - *result.dates.registeredAt, milliseconds(877));
    // The avatar address arrived as the number 7. It is read as absent and does not spoil the name
    // and the email.
    EXPECT_EQ(result.identity, (RuzoviredIdentity{"Ada", "ada@example.com", std::nullopt}));
    EXPECT_EQ(store->load(CredentialItem::deviceRegisteredAt), "2025-03-05T14:07:09.123Z");
    EXPECT_EQ(store->load(CredentialItem::deviceLastSeenAt), "2025-03-05T14:07:10Z");
    EXPECT_EQ(store->load(CredentialItem::identityDisplayName), "Ada");

    const auto request = server.requests().at(0);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, kStatusDevicesPath);
    EXPECT_EQ(request.header("Authorization"), "Bearer access-1");
    EXPECT_EQ(request.header("X-Orvik-Org"), "org-1");
    EXPECT_EQ(request.header("X-Orvik-Device"), "dev-1");
    EXPECT_EQ(request.header("X-Orvik-Device-Proof"), "secret-1");
    EXPECT_EQ(request.header("X-Orvik-Platform"), "linux");
    EXPECT_EQ(request.header("X-Orvik-Build"), "1234");
}

TEST_F(DeviceStatusTest, NullDatesDeleteTheStoredOnesAndNoIdentityKeepsTheStoredOne) {
    storeCachedFacts();
    // A null date and one that does not parse, here "soon", both mean no date and delete the
    // stored text. The answer has no "me" member, which is no statement about the identity, so the
    // stored name stays.
    server.script("GET", kStatusDevicesPath,
                  LoopbackAnswer::json(200, R"({"registeredAt":null,"lastSeenAt":"soon"})"));
    auto result = status().refresh();
    EXPECT_EQ(result, DeviceStatusResult{});
    EXPECT_EQ(store->load(CredentialItem::deviceRegisteredAt), std::nullopt);
    EXPECT_EQ(store->load(CredentialItem::deviceLastSeenAt), std::nullopt);
    EXPECT_EQ(store->load(CredentialItem::identityDisplayName), "Old name");
}

TEST_F(DeviceStatusTest, IdentityRulesOfTheMeMember) {
    struct Case {
        std::string me;
        std::optional<RuzoviredIdentity> identity;
        std::optional<std::string> storedEmail;
    };
    // A numeric email or a null member gives no identity and keeps the stored one. An empty object
    // is a valid identity without details, so it deletes the stored email. A numeric email thus
    // voids the whole member, unlike the numeric avatar address in the earlier test.
    const std::vector<Case> cases = {
        {R"("me":{"email":5})", std::nullopt, "old@example.com"},
        {R"("me":null)", std::nullopt, "old@example.com"},
        {R"("me":{})", RuzoviredIdentity{}, std::nullopt},
        {R"("me":{"email":"new@example.com"})",
         RuzoviredIdentity{std::nullopt, "new@example.com", std::nullopt}, "new@example.com"},
    };
    for (const auto& c : cases) {
        // Planted again for each case, because an earlier case may have deleted or replaced these
        // facts in the shared store.
        storeCachedFacts();
        LoopbackServer fresh;
        fresh.script("GET", kStatusDevicesPath,
                     LoopbackAnswer::json(200, R"({"registeredAt":null,"lastSeenAt":null,)" + c.me + "}"));
        // The refresher is given no refresh function, as these answers are all 200 and need no new
        // token.
        auto refresher = TokenRefresher::create(store, clock, nullptr, nullptr);
        auto api = std::make_shared<OrvikAPIClient>(
            *Url::parse(fresh.baseURL()), store, std::make_shared<URLSessionTransport>(), refresher,
            std::make_shared<RequestThrottle>(5, clock, sleeper), clock, PairingState::paired, 0);
        EXPECT_EQ(DeviceStatus(api, store).refresh().identity, c.identity) << c.me;
        EXPECT_EQ(store->load(CredentialItem::identityEmail), c.storedEmail) << c.me;
    }
}

TEST_F(DeviceStatusTest, MalformedAnswersWriteNothing) {
    // Both date members must be present and be text or null. In the third body "lastSeenAt" is
    // missing, which is malformed, whereas an explicit null would be accepted. An array and an
    // HTML page served with status 200 fail as well.
    for (const std::string& body :
         {std::string("{}"), std::string(R"({"registeredAt":5,"lastSeenAt":null})"),
          std::string(R"({"registeredAt":null})"), std::string("[]"), std::string("<html></html>")}) {
        storeCachedFacts();
        LoopbackServer fresh;
        fresh.script("GET", kStatusDevicesPath, LoopbackAnswer::json(200, body));
        auto refresher = TokenRefresher::create(store, clock, nullptr, nullptr);
        auto api = std::make_shared<OrvikAPIClient>(
            *Url::parse(fresh.baseURL()), store, std::make_shared<URLSessionTransport>(), refresher,
            std::make_shared<RequestThrottle>(5, clock, sleeper), clock, PairingState::paired, 0);
        EXPECT_THROW(DeviceStatus(api, store).refresh(), DeviceStatusError) << body;
        // The whole answer is checked before the first write, so the older date is still there
        // even though an accepted answer with null dates would have deleted it.
        EXPECT_EQ(store->load(CredentialItem::deviceRegisteredAt), "2024-01-01T00:00:00Z") << body;
    }
}

TEST_F(DeviceStatusTest, SignOutWhileTheAnswerIsHeldWritesNothing) {
    server.script("GET", kStatusDevicesPath,
                  LoopbackAnswer::json(200, R"({"registeredAt":"2025-03-05T14:07:09Z","lastSeenAt":null})")
                      .heldUntilReleased());
    // The refresh blocks until the server answers, so it runs on its own thread while the test
    // signs out on this one.
    auto pending = std::async(std::launch::async, [this] { return status().refresh(); });
    // Waits until the server holds the request. Only then is it certain that the credentials were
    // read and sent before the wipe, so the sign-out falls between request and answer.
    ASSERT_TRUE(server.waitForHeld(1));
    store->deleteAll();
    server.releaseHeld();
    try {
        // get() rethrows on this thread whatever the refresh threw on the other one.
        pending.get();
        FAIL() << "an answer for a device this computer no longer is must not be stored";
    } catch (const DeviceStatusError& error) {
        EXPECT_EQ(error, DeviceStatusError::signedOutMeanwhile());
    }
    // Checks every item and not just the dates, since the late answer must not recreate part of a
    // wiped store.
    for (CredentialItem item : kAllCredentialItems) {
        EXPECT_EQ(store->load(item), std::nullopt) << rawValue(item);
    }
}

TEST_F(DeviceStatusTest, ClientErrorsPassThroughUnchanged) {
    server.script("GET", kStatusDevicesPath, LoopbackAnswer::withStatus(503));
    // A server failure arrives as the client's own APIError and is not turned into a
    // DeviceStatusError.
    EXPECT_THROW(status().refresh(), APIError);

    // Takes away one of the items the client needs to prove the device, which moves it from paired
    // to requiring repair.
    store->deleteItem(CredentialItem::deviceSecret);
    try {
        status().refresh();
        FAIL() << "a missing device secret must require a new sign-in";
    } catch (const APIError& error) {
        EXPECT_EQ(error.kind(), APIError::Kind::repairRequired);
        EXPECT_EQ(error.text(), repairRequiredMessage);
    }
    EXPECT_EQ(client->pairingState(), PairingState::repairRequired);
    // Taken after the client has entered the repair state, so the equal count below shows that a
    // further refresh throws without contacting the server.
    const auto sent = server.requests().size();
    EXPECT_THROW(status().refresh(), APIError);
    EXPECT_EQ(server.requests().size(), sent) << "no request while repair is required";
}

}  // namespace
}  // namespace ruzovired
