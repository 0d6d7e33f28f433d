// The authorization client end to end: the real API client over HTTP to a loopback server.
#include "consent/AuthorizationClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "auth/APIError.h"
#include "auth/OrvikAPIClient.h"
#include "auth/doubles/InMemoryCredentialStore.h"
#include "common/LogCapture.h"
#include "common/TempDir.h"
#include "common/TextFiles.h"
#include "consent/AuthorizationError.h"
#include "core/auth/ClientTestKit.h"
#include "meetings/MeetingTimestamp.h"
#include "servers/LoopbackClient.h"
#include "servers/LoopbackServer.h"
#include "support/FileError.h"
#include "support/Uuid.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackAnswer;
using testing::LoopbackServer;

// Minting and reasserting both post to this path; the body tells them apart, since a reassertion
// also carries reassertionOf.
constexpr const char* kMintPath = "/api/ruzovired/recording-authorization";
constexpr const char* kClientRevokePath = "/api/ruzovired/recording-authorization/revoke";
constexpr const char* kClientDiscardPath = "/api/ruzovired/recording-authorization/discard";

// The answer names a foreign device, holds a field the client does not know and leaves out
// disclosureTextVersion, so a test can tell what the client fills in itself from what it takes
// over. One instant has a fraction and the other has none, and both must parse.
constexpr const char* kMintAnswer =
    R"({"authorizationId":"auth-9","meetingId":"srv-9","attendeeSetHash":"h","assertedAt":"2025-03-14T10:00:00.250Z",)"
    R"("expiresAt":"2025-03-14T12:00:00Z","mintedByDeviceId":"someone-else","unknownField":[1]})";

// The parse result is dereferenced unchecked, so the text must be a valid instant.
MeetingTimestamp::Instant timestampAt(std::string_view text) {
    return *MeetingTimestamp::parse(text);
}

// Member order matters: loopback is built from server and credentials, and store from dir, so each
// must be declared after what it uses. Destruction then runs the other way round.
class AuthorizationClientTest : public ::testing::Test {
  protected:
    void SetUp() override { testing::storePairing(*credentials); }

    std::shared_ptr<OrvikAPIClient> makeAPI() const { return loopback.client(); }
    // Passing std::nullopt gives a client that does not know its own device. Clients made here
    // work on the same ledger file, so a test may use a new one for each call.
    AuthorizationClient client(std::optional<std::string> deviceId = "dev-mine") {
        return AuthorizationClient(makeAPI(), store, std::move(deviceId));
    }
    // The index follows the order in which the server received the requests. A missing request or
    // a body that is not JSON throws, which fails the test.
    nlohmann::json sentBody(std::size_t index = 0) const {
        return nlohmann::json::parse(server.requests().at(index).body);
    }
    // Any write of the ledger fails: its temporary name is taken by a folder that cannot be removed.
    void breakLedgerWrites() const {
        std::filesystem::create_directory(store.temporaryURL());
        // An empty folder could be removed by a plain remove; the file inside prevents that.
        testing::writeText(store.temporaryURL() / "occupied", "x");
    }
    template <class Call>
    AuthorizationError authorizationErrorOf(Call call) {
        // Other exception types pass through and fail the test by themselves.
        try {
            call();
        } catch (const AuthorizationError& error) {
            return error;
        }
        // ADD_FAILURE marks the test as failed without leaving the function, so a placeholder
        // error is still needed as the return value.
        ADD_FAILURE() << "no AuthorizationError";
        return AuthorizationError::malformedResponse("none");
    }

    LoopbackServer server;
    testing::TempDir dir;
    AuthorizationStore store{dir / "authorizations.json"};
    std::shared_ptr<InMemoryCredentialStore> credentials = std::make_shared<InMemoryCredentialStore>();
    testing::LoopbackClient loopback{server, credentials};
    testing::LogCapture log;
};

TEST_F(AuthorizationClientTest, MintSendsARecordingStartAndStoresTheCompletedRecord) {
    server.script("POST", kMintPath, LoopbackAnswer::json(200, kMintAnswer));
    const auto record = client().mint("meeting/1", 3, false);

    // The whole body is compared, so neither the third argument nor the device id may travel in
    // it.
    EXPECT_EQ(sentBody(), nlohmann::json({{"meetingExternalId", "meeting/1"}, {"disclosureTextVersion", 3}}));
    EXPECT_EQ(server.requests().at(0).path(), kMintPath);
    EXPECT_EQ(server.requests().at(0).header("Content-Type"), "application/json");
    const auto logs = log.messages();
    // The count is 0 because no other request is waiting; the line itself shows that the mint was
    // sent as a recording start.
    EXPECT_NE(std::find(logs.begin(), logs.end(),
                        "recording start: /api/ruzovired/recording-authorization jumped 0 queued requests"),
              logs.end());

    EXPECT_EQ(record.authorizationId, "auth-9");
    EXPECT_EQ(record.attendeeSetHash, "h");
    EXPECT_EQ(record.assertedAt, timestampAt("2025-03-14T10:00:00.250Z"));
    // The answer has no version, so the 3 passed to mint is recorded.
    EXPECT_EQ(record.disclosureTextVersion, 3);
    // The client's own device id replaces the "someone-else" of the answer.
    EXPECT_EQ(record.mintedByDeviceId, "dev-mine");
    // Comparing with what the ledger gives back also proves that no field is lost on the way
    // through the file, the 250 milliseconds included.
    EXPECT_EQ(store.usableAuthorization("meeting/1"), record);
}

TEST_F(AuthorizationClientTest, MintKeepsTheServersDisclosureVersionAndDropsAForeignDeviceWithoutOne) {
    server.script("POST", kMintPath,
                  LoopbackAnswer::json(
                      200, R"({"authorizationId":"a","meetingId":"s","assertedAt":"2025-03-14T10:00:00Z",)"
                           R"("expiresAt":"2025-03-14T11:00:00Z","disclosureTextVersion":7,)"
                           R"("mintedByDeviceId":"someone-else"})"));
    // The argument 3 is only a fallback: the answer says 7, and 7 is kept. For the device it is
    // the other way round: without an id of its own the client leaves the field empty and does not
    // take the server's.
    const auto record = client(std::nullopt).mint("m", 3, true);
    EXPECT_EQ(record.disclosureTextVersion, 7);
    EXPECT_FALSE(record.mintedByDeviceId);
    EXPECT_FALSE(store.record("m")->mintedByDeviceId);
}

TEST_F(AuthorizationClientTest, ReassertNamesTheSupersededAuthorization) {
    server.script("POST", kMintPath, LoopbackAnswer::json(200, kMintAnswer));
    // Without a version the key is left out of the body altogether, not sent as null.
    const auto withoutVersion = client().reassert("m", "auth-old", std::nullopt);
    EXPECT_EQ(sentBody(0), nlohmann::json({{"meetingExternalId", "m"}, {"reassertionOf", "auth-old"}}));
    EXPECT_FALSE(withoutVersion.disclosureTextVersion);

    // The one scripted answer serves this second request too, so both records carry the same
    // authorization id.
    const auto withVersion = client().reassert("m", "auth-old", 2);
    EXPECT_EQ(sentBody(1),
              nlohmann::json(
                  {{"meetingExternalId", "m"}, {"reassertionOf", "auth-old"}, {"disclosureTextVersion", 2}}));
    EXPECT_EQ(withVersion.disclosureTextVersion, 2);
    // The two records differ only in the version, so equality here shows that the second save
    // replaced the first.
    EXPECT_EQ(store.record("m"), withVersion);
}

TEST_F(AuthorizationClientTest, RevokeSendsTheReasonAndTombstonesTheMeeting) {
    server.script("POST", kMintPath, LoopbackAnswer::json(200, kMintAnswer));
    server.script(
        "POST", kClientRevokePath,
        LoopbackAnswer::json(
            200, R"({"revocationId":"rev-1","meetingId":"srv-9","revokedAt":"2025-03-14T10:30:00Z"})"));
    const auto authorizationClient = client();
    authorizationClient.mint("m", 1, false);
    // Without a usable record at this point the check after the revocation would pass for the
    // wrong reason.
    ASSERT_TRUE(store.usableAuthorization("m"));

    const auto revocation = authorizationClient.revoke("m", RevocationReason::discard);
    EXPECT_EQ(sentBody(1), nlohmann::json({{"meetingExternalId", "m"}, {"reason", "discard"}}));
    EXPECT_EQ(revocation, (Revocation{"rev-1", "srv-9", timestampAt("2025-03-14T10:30:00Z")}));
    // The revocation at 10:30 is later than the assertion at 10:00:00.250, so the record stays in
    // the ledger but only as a superseded one.
    EXPECT_FALSE(store.usableAuthorization("m"));
    EXPECT_EQ(store.revocationInstant("m"), timestampAt("2025-03-14T10:30:00Z"));
    EXPECT_TRUE(store.supersededRecord("m"));
}

TEST_F(AuthorizationClientTest, MarkDiscardedSendsALowerCaseIdAndAMillisecondInstant) {
    // A success status is enough for a discard: the body is not JSON, and the call must still
    // return normally.
    server.script("POST", kClientDiscardPath, LoopbackAnswer::json(200, "not even json"));
    const auto id = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    // The instant is 10:00:00.123900. Cut to milliseconds it gives .123, as expected below, while
    // rounding would give .124.
    client().markDiscarded(id, "m", timestampAt("2025-03-14T10:00:00.123Z") + 900us);

    EXPECT_EQ(server.requests().at(0).path(), kClientDiscardPath);
    EXPECT_EQ(sentBody(), nlohmann::json({{"discardId", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"},
                                          {"meetingExternalId", "m"},
                                          {"discardedAt", "2025-03-14T10:00:00.123Z"}}));
    // A discard leaves no trace in the ledger: no file is created, so no tombstone either.
    EXPECT_FALSE(std::filesystem::exists(store.fileURL()));
}

TEST_F(AuthorizationClientTest, APressedMintMeetingAnOutageFailsAtOnceAndAnUnpressedOneRetries) {
    server.script("POST", kMintPath, LoopbackAnswer::withStatus(503));
    // The third argument decides about retries: with true a single 503 ends the call, with false
    // the client tries again.
    const auto error = authorizationErrorOf([&] { client().mint("m", 1, true); });
    EXPECT_EQ(error.kind(), AuthorizationError::Kind::transport);
    // The transport error wraps the API error, which must be present before its kind is read.
    ASSERT_TRUE(error.apiError());
    EXPECT_EQ(error.apiError()->kind(), APIError::Kind::unavailable);
    EXPECT_EQ(server.requestCount("POST", kMintPath), 1U);

    server.script("POST", kMintPath, LoopbackAnswer::withStatus(503));
    server.script("POST", kMintPath, LoopbackAnswer::json(200, kMintAnswer));
    EXPECT_EQ(client().mint("m", 1, false).authorizationId, "auth-9");
    // One request came from the failed mint, and the second mint needs at least two, the 503 and
    // the 200, which makes three or more.
    EXPECT_GE(server.requestCount("POST", kMintPath), 3U);
}

TEST_F(AuthorizationClientTest, AnAnswerThatDoesNotDecodeIsMalformed) {
    server.script("POST", kMintPath,
                  LoopbackAnswer::json(200, R"({"authorizationId":"a","meetingId":"s","assertedAt":"noon",)"
                                            R"("expiresAt":"2025-03-14T11:00:00Z"})"));
    // Here the required revokedAt is missing, whereas the mint answer above has its field but with
    // a value that is no instant.
    server.script("POST", kClientRevokePath,
                  LoopbackAnswer::json(200, R"({"revocationId":"r","meetingId":"s"})"));
    const auto mint = authorizationErrorOf([&] { client().mint("m", 1, false); });
    EXPECT_EQ(mint.kind(), AuthorizationError::Kind::malformedResponse);
    // The text starts with the name of the operation and goes on with the decoding error,
    // including the offending value.
    EXPECT_TRUE(mint.text().starts_with("mint: ")) << mint.text();
    EXPECT_NE(mint.text().find("not an ISO-8601 instant: noon"), std::string::npos) << mint.text();
    // Decoding comes before saving, so a bad answer leaves no record behind.
    EXPECT_FALSE(store.record("m"));

    const auto revoke = authorizationErrorOf([&] { client().revoke("m", RevocationReason::objection); });
    EXPECT_TRUE(revoke.text().starts_with("revoke: ")) << revoke.text();
}

TEST_F(AuthorizationClientTest, WhenTheLedgerCannotBeWrittenMintAndRevokeFailWithThatError) {
    server.script("POST", kMintPath, LoopbackAnswer::json(200, kMintAnswer));
    server.script("POST", kClientRevokePath,
                  LoopbackAnswer::json(
                      200, R"({"revocationId":"r","meetingId":"s","revokedAt":"2025-03-14T10:30:00Z"})"));
    breakLedgerWrites();

    // The server has accepted each of these calls; only the local write fails. The caller gets the
    // FileError itself, not an AuthorizationError wrapped around it.
    EXPECT_THROW(client().mint("m", 1, false), FileError);
    EXPECT_THROW(client().reassert("m", "old", 1), FileError);
    EXPECT_THROW(client().revoke("m", RevocationReason::discard), FileError);
    EXPECT_FALSE(store.usableAuthorization("m"));
    const auto logs = log.messages();
    // Each of the three calls logs its failed write exactly once.
    EXPECT_EQ(
        std::count_if(logs.begin(), logs.end(),
                      [](const std::string& line) {
                          return line.starts_with("[ruzovired.consent] authorization store write failed: ");
                      }),
        3);
}

TEST_F(AuthorizationClientTest, WithoutAStoreNothingIsWritten) {
    server.script("POST", kMintPath, LoopbackAnswer::json(200, kMintAnswer));
    // The store is optional: mint still completes the record with the device id and returns it.
    const AuthorizationClient storeless(makeAPI(), std::nullopt, "dev-mine");
    EXPECT_EQ(storeless.mint("m", 1, false).mintedByDeviceId, "dev-mine");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(AuthorizationClientTest, RefusalsBecomeConsentRejections) {
    struct Case {
        LoopbackAnswer answer;
        ConsentRejection expected;
    };
    // The error code in the body matters more than the status: 403 and 404 can both become
    // authorizationRefused. A body without a code gives a text for the status, as with 400 and
    // "bad request". Retry-After is trimmed, so " 30 " counts as 30, and a negative value is
    // treated as absent.
    const Case cases[] = {
        {LoopbackAnswer::json(403, R"({"error":"attendee_set_changed"})"),
         ConsentRejection::authorizationRefused("attendee_set_changed")},
        {LoopbackAnswer::json(403, R"({"error":"recording_disabled"})"),
         ConsentRejection::recordingDisabled()},
        {LoopbackAnswer::json(404, R"({"error":"recording_revoked"})"),
         ConsentRejection::authorizationRefused("recording_revoked")},
        {LoopbackAnswer::json(400, "{}"), ConsentRejection::unexpected(400, "bad request")},
        {LoopbackAnswer::json(400, R"({"error":"invalid_params"})"), ConsentRejection::invalidParams()},
        {LoopbackAnswer::json(429, "{}").withHeader("Retry-After", " 30 "),
         ConsentRejection::rateLimited(30)},
        {LoopbackAnswer::json(429, "{}").withHeader("Retry-After", "-1"),
         ConsentRejection::rateLimited(std::nullopt)},
        {LoopbackAnswer::json(409, R"({"error":"conflict"})"), ConsentRejection::unexpected(409, "conflict")},
    };
    for (const auto& c : cases) {
        // A server of its own for each case keeps the scripted answers and request counts apart.
        LoopbackServer caseServer;
        caseServer.script("POST", kClientRevokePath, c.answer);
        const AuthorizationClient caseClient(testing::LoopbackClient(caseServer, credentials).client(), store,
                                             "dev-mine");
        const auto error = authorizationErrorOf([&] { caseClient.revoke("m", RevocationReason::objection); });
        EXPECT_EQ(error, AuthorizationError::rejected(c.expected)) << c.answer.status << " " << c.answer.body;
        // Exactly one request shows that a refusal is not retried, not even a 429 that names a
        // waiting time.
        EXPECT_EQ(caseServer.requestCount("POST", kClientRevokePath), 1U) << c.answer.status;
    }
    // The cases share one store, so this covers them together: a refused revocation must not leave
    // a tombstone.
    EXPECT_FALSE(store.revocationInstant("m"));
}

}  // namespace
}  // namespace ruzovired
