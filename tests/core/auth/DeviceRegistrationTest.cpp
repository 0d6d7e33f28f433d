/*
 * Exercises device registration, which posts the device's name, platform and version, stores the
 * credentials from a 201 answer, reads them back and reports a pairing outcome. Most tests run a
 * real HTTP transport against a loopback server and inspect both the request and the store
 * afterwards. The refresh token must already be in the store before registration, because it is
 * not a parameter and the pairing cannot succeed without it. Failures fall into two groups: those
 * found before anything is written, and a read-back that differs, which is found after the writes
 * and leaves them in place.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "auth/DeviceRegistration.h"
#include "auth/PairingCopy.h"
#include "auth/URLSessionTransport.h"
#include "auth/doubles/InMemoryCredentialStore.h"
#include "auth/doubles/StubTransport.h"
#include "servers/LoopbackServer.h"

namespace ruzovired {
namespace {

using testing::LoopbackAnswer;
using testing::LoopbackServer;

constexpr const char* kDevicesPath = "/api/ruzovired/devices";
// One date has milliseconds and the other has none, and there is a member the decoder does not
// know, so a successful pairing shows that all of this is accepted.
constexpr const char* kRegistered =
    R"({"deviceId":"dev-1","deviceSecret":"secret-1","registeredAt":"2025-03-05T14:07:09.123Z","lastSeenAt":"2025-03-05T14:07:09Z","extra":1})";

// Reads back whatever it likes for one item, as a keyring that lost or mangled a write would.
class MisreadingStore final : public CredentialStore {
  public:
    // Takes the one item to misreport and what to report for it. No value makes the item look
    // absent.
    MisreadingStore(CredentialItem item, std::optional<std::string> readBack)
        : item_(item), readBack_(readBack) {}
    void save(CredentialItem item, std::string_view value) override { inner.save(item, value); }
    // Only the answer is replaced. Writes still reach the inner store, so a test can see what was
    // really saved.
    std::optional<std::string> load(CredentialItem item) override {
        return item == item_ ? readBack_ : inner.load(item);
    }
    void deleteItem(CredentialItem item) override { inner.deleteItem(item); }
    // Public so that tests can seed and inspect the true contents without going through the
    // misreading load.
    InMemoryCredentialStore inner;

  private:
    CredentialItem item_;
    std::optional<std::string> readBack_;
};

class DeviceRegistrationTest : public ::testing::Test {
  protected:
    LoopbackServer server;
    URLSessionTransport transport;
    InMemoryCredentialStore memory;

    // Registration finds the refresh token in the store, so without this line every pairing
    // through this store would end in storeFailed.
    void SetUp() override { memory.save(CredentialItem::refreshToken, "refresh-1"); }

    // An empty base means the fixture's own server, since a default argument cannot refer to a
    // member. The build text is passed with a leading space and a trailing newline, and the header
    // check for "1234" shows that these are trimmed before sending.
    PairingOutcome registerWith(CredentialStore& store, std::string_view name = "Ada's laptop",
                                std::string_view version = "1.2.3",
                                std::optional<std::string> bypass = std::nullopt, std::string base = "") {
        if (base.empty()) {
            base = server.baseURL();
        }
        return DeviceRegistration::registerDevice(*Url::parse(base), "access-1", "org-1", name, version,
                                                  store, bypass, transport, std::string(" 1234\n"));
    }

    // Parses the most recent request, so it needs at least one to have arrived.
    nlohmann::json sentBody() { return nlohmann::json::parse(server.requests().back().body); }
};

TEST_F(DeviceRegistrationTest, CreatedDeviceIsStoredReadBackAndPaired) {
    server.script("POST", kDevicesPath, LoopbackAnswer::json(201, kRegistered));
    auto outcome = registerWith(memory, "Ada's laptop", "1.2.3", "bypass-value");
    EXPECT_EQ(outcome,
              PairingOutcome::paired(Credentials{"access-1", "refresh-1", "dev-1", "secret-1", "org-1"}));
    EXPECT_EQ(memory.load(CredentialItem::deviceId), "dev-1");
    EXPECT_EQ(memory.load(CredentialItem::deviceSecret), "secret-1");
    EXPECT_EQ(memory.load(CredentialItem::accessToken), "access-1");
    EXPECT_EQ(memory.load(CredentialItem::orgId), "org-1");
    // The dates are stored as the server's own text, so the milliseconds survive in one and none
    // are added to the other.
    EXPECT_EQ(memory.load(CredentialItem::deviceRegisteredAt), "2025-03-05T14:07:09.123Z");
    EXPECT_EQ(memory.load(CredentialItem::deviceLastSeenAt), "2025-03-05T14:07:09Z");

    // An assertion and not an expectation, because front() on an empty list would be undefined
    // behaviour.
    ASSERT_EQ(server.requests().size(), 1u);
    const auto request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, kDevicesPath);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Authorization"), "Bearer access-1");
    EXPECT_EQ(request.header("X-Orvik-Org"), "org-1");
    EXPECT_EQ(request.header("x-vercel-protection-bypass"), "bypass-value");
    EXPECT_EQ(request.header("x-vercel-set-bypass-cookie"), "false");
    EXPECT_EQ(request.header("X-Orvik-Platform"), "linux");
    EXPECT_EQ(request.header("X-Orvik-Build"), "1234");
    // The device id and secret first arrive in the answer to this request, so it cannot carry the
    // headers that prove a device.
    EXPECT_EQ(request.header("X-Orvik-Device"), std::nullopt);
    EXPECT_EQ(request.header("X-Orvik-Device-Proof"), std::nullopt);
    EXPECT_EQ(
        sentBody(),
        (nlohmann::json{{"deviceName", "Ada's laptop"}, {"platform", "linux"}, {"appVersion", "1.2.3"}}));
}

TEST_F(DeviceRegistrationTest, BaseWithOrWithoutTrailingSlashOrPathReachesTheSameEndpoint) {
    server.script("POST", kDevicesPath, LoopbackAnswer::json(201, kRegistered));
    // The endpoint path replaces whatever path the base has. With "/app/" the request still goes
    // to the devices path and not to one below /app.
    for (const std::string suffix : {"", "/", "/app/"}) {
        registerWith(memory, "n", "1", std::nullopt, server.baseURL() + suffix);
    }
    ASSERT_EQ(server.requests().size(), 3u);
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.target, kDevicesPath);
    }
}

TEST_F(DeviceRegistrationTest, AnswersOtherThanCreatedAreNoPairing) {
    struct Case {
        LoopbackAnswer answer;
        PairingOutcome expected;
    };
    const std::string notPaired(PairingCopy::notPairedMessage);
    // Only 201 with a complete body pairs. A 200 with the same body fails with its status, 401 and
    // 403 mean not paired, and a dropped connection has no status and is reported as -1. A 201
    // with a missing, empty or wrongly typed field fails as 201.
    const std::vector<Case> cases = {
        {LoopbackAnswer::json(200, kRegistered),
         PairingOutcome::failed(PairingCallbackError::tokenExchangeFailed(200))},
        {LoopbackAnswer::withStatus(401), PairingOutcome::notPaired(notPaired)},
        {LoopbackAnswer::json(403, R"({"error":"forbidden"})"), PairingOutcome::notPaired(notPaired)},
        {LoopbackAnswer::withStatus(503),
         PairingOutcome::failed(PairingCallbackError::tokenExchangeFailed(503))},
        {LoopbackAnswer::dropped(), PairingOutcome::failed(PairingCallbackError::tokenExchangeFailed(-1))},
        {LoopbackAnswer::json(201, R"({"deviceId":"dev-1"})"),
         PairingOutcome::failed(PairingCallbackError::tokenExchangeFailed(201))},
        {LoopbackAnswer::json(201, R"({"deviceId":7,"deviceSecret":"s"})"),
         PairingOutcome::failed(PairingCallbackError::tokenExchangeFailed(201))},
        {LoopbackAnswer::json(201, R"({"deviceId":"d","deviceSecret":"s","registeredAt":5})"),
         PairingOutcome::failed(PairingCallbackError::tokenExchangeFailed(201))},
        {LoopbackAnswer::json(201, R"({"deviceId":"","deviceSecret":""})"),
         PairingOutcome::failed(PairingCallbackError::tokenExchangeFailed(201))},
        {LoopbackAnswer::json(201, R"({"deviceId":"d","deviceSecret":""})"),
         PairingOutcome::failed(PairingCallbackError::tokenExchangeFailed(201))},
        {LoopbackAnswer::json(201, R"({"deviceId":"","deviceSecret":"s"})"),
         PairingOutcome::failed(PairingCallbackError::tokenExchangeFailed(201))},
    };
    for (const auto& c : cases) {
        // A new server and a new store for each case keep one answer's effects out of the next, so
        // the absent device id really belongs to the case at hand.
        LoopbackServer fresh;
        fresh.script("POST", kDevicesPath, c.answer);
        InMemoryCredentialStore store;
        store.save(CredentialItem::refreshToken, "refresh-1");
        auto outcome =
            DeviceRegistration::registerDevice(*Url::parse(fresh.baseURL()), "access-1", "org-1", "n", "1",
                                               store, std::nullopt, transport, std::nullopt);
        EXPECT_EQ(outcome, c.expected) << c.answer.status;
        EXPECT_EQ(store.load(CredentialItem::deviceId), std::nullopt) << "nothing is written";
        EXPECT_EQ(store.load(CredentialItem::accessToken), std::nullopt);
    }
}

TEST_F(DeviceRegistrationTest, NameAndVersionAreCutByUserPerceivedCharacters) {
    server.script("POST", kDevicesPath, LoopbackAnswer::json(201, kRegistered));
    // "é" written as "e" and a combining acute: two code points, three bytes, one character.
    std::string name;
    // Makes 130 characters of three bytes each, 390 bytes in all. The limit of 120 characters
    // keeps 360 bytes, where a cut by bytes or code points would keep fewer and could split a
    // letter from its accent.
    for (int i = 0; i < 130; ++i) {
        name += "e\u0301";
    }
    // One character over the limit of 40, so exactly the last one is cut.
    std::string version(41, '9');
    registerWith(memory, name, version);
    EXPECT_EQ(sentBody()["deviceName"], name.substr(0, 120 * 3));
    EXPECT_EQ(sentBody()["appVersion"], version.substr(0, 40));
    // The body's constructor keeps the platform it is given, while truncatedBody fills in "linux"
    // itself.
    EXPECT_EQ(DeviceRegistration::RequestBody("short", "other", "1").platform, "other");
    EXPECT_EQ(DeviceRegistration::truncatedBody("short", "1").platform, "linux");
}

TEST(DeviceRegistrationEncodingTest, BodyThatCannotBeEncodedSendsNothing) {
    StubTransport stub;
    InMemoryCredentialStore store;
    auto outcome =
        DeviceRegistration::registerDevice(*Url::parse("https://api.example"), "access-1", "org-1",
                                           std::string("\xFF\xFE", 2), "1", store, std::nullopt, stub);
    EXPECT_EQ(outcome, PairingOutcome::failed(PairingCallbackError::notConfigured()));
    EXPECT_EQ(stub.requestCount(), 0u);
}

TEST_F(DeviceRegistrationTest, ReadBackThatDiffersOrNoRefreshTokenFailsAfterTheWrites) {
    server.script("POST", kDevicesPath, LoopbackAnswer::json(201, kRegistered));
    // The organisation is saved as "org-1" but reads back as "org-2". The comparison fails after
    // the writes, and the device secret stays in the inner store because there is no rollback.
    MisreadingStore misreadsOrg(CredentialItem::orgId, "org-2");
    misreadsOrg.inner.save(CredentialItem::refreshToken, "refresh-1");
    EXPECT_EQ(registerWith(misreadsOrg), PairingOutcome::failed(PairingCallbackError::storeFailed()));
    EXPECT_EQ(misreadsOrg.inner.load(CredentialItem::deviceSecret), "secret-1") << "nothing saved is removed";

    // Without a refresh token the outcome is the same failure, yet the organisation id has been
    // written by then.
    InMemoryCredentialStore noRefresh;
    EXPECT_EQ(registerWith(noRefresh), PairingOutcome::failed(PairingCallbackError::storeFailed()));
    EXPECT_EQ(noRefresh.load(CredentialItem::orgId), "org-1");

    // An empty refresh token counts as missing, although the store returns a value for it.
    MisreadingStore emptyRefresh(CredentialItem::refreshToken, "");
    EXPECT_EQ(registerWith(emptyRefresh), PairingOutcome::failed(PairingCallbackError::storeFailed()));
}

TEST_F(DeviceRegistrationTest, DatesThatDoNotParseDeleteTheStoredOnes) {
    // Older dates are planted so that the test can tell deleting them from merely not writing new
    // ones.
    memory.save(CredentialItem::deviceRegisteredAt, "2024-01-01T00:00:00Z");
    memory.save(CredentialItem::deviceLastSeenAt, "2024-01-01T00:00:00Z");
    server.script(
        "POST", kDevicesPath,
        LoopbackAnswer::json(
            201, R"({"deviceId":"d","deviceSecret":"s","registeredAt":"yesterday","lastSeenAt":null})"));
    // Unusable dates do not spoil the pairing: the outcome still holds the Paired alternative.
    // "yesterday" and null are treated alike, and both stored dates go, so stale ones cannot be
    // taken for the new device's.
    EXPECT_NE(registerWith(memory).as<PairingOutcome::Paired>(), nullptr);
    EXPECT_EQ(memory.load(CredentialItem::deviceRegisteredAt), std::nullopt);
    EXPECT_EQ(memory.load(CredentialItem::deviceLastSeenAt), std::nullopt);
}

TEST(DeviceRegistrationDatesTest, SavedDatesLoadAsInstants) {
    using namespace std::chrono;
    InMemoryCredentialStore store;
    DeviceRegistration::saveDates("2025-03-05T14:07:09.123Z", "2025-03-05T14:07:09Z", store);
    auto dates = DeviceRegistration::loadDates(store);
    ASSERT_TRUE(dates.registeredAt && dates.lastSeenAt);
    // 09.123 minus 09.000 seconds leaves 123 milliseconds, which shows that the fraction is kept
    // when the stored text is parsed.
    EXPECT_EQ(*dates.registeredAt - *dates.lastSeenAt, milliseconds(123));
    // An empty text and a missing one both clear what was saved just before, so nothing is left to
    // load.
    DeviceRegistration::saveDates("", std::nullopt, store);
    EXPECT_EQ(DeviceRegistration::loadDates(store), DeviceDates{});
    // Written past saveDates, so the load meets text that is no date. It yields no date instead of
    // throwing.
    store.save(CredentialItem::deviceRegisteredAt, "garbage");
    EXPECT_EQ(DeviceRegistration::loadDates(store), DeviceDates{});
}

}  // namespace
}  // namespace ruzovired
