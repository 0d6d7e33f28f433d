// Presign, finalize and the classing of every failure, over real HTTP to a loopback workspace server
// through the API client and its libcurl transport.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "auth/APIError.h"
#include "auth/OrvikAPIClient.h"
#include "auth/doubles/InMemoryCredentialStore.h"
#include "common/LogCapture.h"
#include "core/auth/ClientTestKit.h"
#include "servers/LoopbackClient.h"
#include "servers/LoopbackServer.h"
#include "support/CancellationError.h"
#include "upload/AudioUploader.h"
#include "upload/RuzoviredAudio.h"

namespace ruzovired {

// Exercises the calls around an audio upload against a local HTTP server: asking for a signed URL,
// finalizing, and turning what goes wrong into an UploadFailure with a class, a reason and
// sometimes a channel record, server code or delay. The fixture pairs the client with the server,
// tests set the answer for a path, make the call, then look at the failure or at the request that
// arrived. The last two tests need no server and feed errors and PUT results straight to the
// classifier. This printer is outside the unnamed namespace so that GoogleTest finds it and shows
// those parts.
void PrintTo(const UploadFailure& failure, std::ostream* out) {
    *out << rawValue(failure.classification()) << " \"" << failure.reason() << "\" code "
         << failure.serverCode().value_or("none") << " delay "
         << (failure.serverDelay() ? std::to_string(*failure.serverDelay()) : "none");
}

namespace {

using testing::LoopbackAnswer;
using testing::LoopbackServer;
using Failure = UploadLadder::Failure;

constexpr const char* kPresignPath = "/api/ruzovired/audio/presign";
constexpr const char* kFinalizePath = "/api/ruzovired/audio/finalize";
// Written in capitals while the constant below is in lower case, so a request that skipped the
// conversion would fail the body comparison.
const Uuid kWireUploadId = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
constexpr const char* kWireUploadIdLower = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f";

// The failure the body throws; none when it throws nothing or something else.
template <class Body>
std::optional<UploadFailure> uploadFailureOf(Body&& body) {
    try {
        body();
    } catch (const UploadFailure& failure) {
        // Returns a copy, so the failure can be compared after the exception object is gone.
        return failure;
    } catch (...) {
        return std::nullopt;
    }
    return std::nullopt;
}

// The record as it stands before presign, without an object key. Its 4096 expected bytes match the
// size that presignRequest passes.
ChannelUpload entryWithId() {
    ChannelUpload entry{kWireUploadId};
    entry.expectedBytes = 4096;
    return entry;
}

// Members are built in the order they are declared, and the order matters: the loopback client
// takes the server and the credential store, and the API client comes from the loopback client.
// They are destroyed in reverse, so the server outlasts its users.
class UploadWireExchangeTest : public ::testing::Test {
  protected:
    // Puts a pairing into the shared store before each test body, so calls are signed in unless a
    // test removes a credential.
    void SetUp() override { testing::storePairing(*credentials); }

    AudioUploader::PresignRequest presignRequest(std::string externalId = "evt-1") const {
        return AudioUploader::PresignRequest{RecordingChannel::me,  entryWithId(), 4096, "mtg-1",
                                             std::move(externalId), "auth-1"};
    }
    // Every presign from now on gets this answer.
    void presignAnswers(const LoopbackAnswer& answer) {
        // The handler captures the answer by value, because it runs after this function has
        // returned.
        server.respond("POST", kPresignPath, [answer](const testing::RecordedRequest&) { return answer; });
    }
    // Both strings go into the JSON as they are. The URL must not need escaping, and extra has to
    // begin with a comma, as in ,"channel":"me", to follow the closing quote.
    static LoopbackAnswer presignGrant(const std::string& signedUrl, const std::string& extra = "") {
        return LoopbackAnswer::json(
            200, R"({"uploadId":"x","objectKey":"k/me","signedUrl":")" + signedUrl + "\"" + extra + "}");
    }
    // An empty request stands in when nothing has arrived, so the caller's comparisons fail with a
    // message instead of calling back() on an empty list.
    testing::RecordedRequest lastRequest() const {
        const auto requests = server.requests();
        return requests.empty() ? testing::RecordedRequest{} : requests.back();
    }

    LoopbackServer server;
    std::shared_ptr<InMemoryCredentialStore> credentials = std::make_shared<InMemoryCredentialStore>();
    testing::LoopbackClient loopback{server, credentials};
    std::shared_ptr<OrvikAPIClient> api = loopback.client(0);
    testing::LogCapture log;
};

TEST_F(UploadWireExchangeTest, PresignSendsTheChannelsIdentityInLowerCaseWithTheAuthorizationHeader) {
    presignAnswers(presignGrant("https://storage.example/put?sig=1"));
    struct Case {
        const char* name;
        std::string externalId;
        nlohmann::json expected;
    };
    // The whole body is compared with this, so an additional field would fail too. That also pins
    // that the authorization id travels in the header and stays out of the body.
    const nlohmann::json common = {{"meetingId", "mtg-1"},
                                   {"uploadId", kWireUploadIdLower},
                                   {"channel", "me"},
                                   {"expectedBytes", 4096},
                                   {"contractVersion", 3}};
    auto withExternal = common;
    withExternal["externalId"] = "evt-1";
    // An empty external id must leave the key out altogether, not send an empty string.
    const Case cases[] = {{"with an external id", "evt-1", withExternal}, {"without one", "", common}};
    for (const auto& c : cases) {
        const auto presigned = AudioUploader::presign(*api, presignRequest(c.externalId));
        // The server answers with upload id "x", yet the entry is expected to keep its own id. The
        // object key is the one thing it takes over from the answer.
        auto expectedEntry = entryWithId();
        expectedEntry.objectKey = "k/me";
        EXPECT_EQ(presigned.entry, expectedEntry) << c.name;
        EXPECT_EQ(presigned.signedUrl.string(), "https://storage.example/put?sig=1") << c.name;
        const auto sent = lastRequest();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.target, kPresignPath);
        EXPECT_EQ(sent.header("x-orvik-recording-authorization"), "auth-1");
        EXPECT_EQ(sent.header("Content-Type"), "application/json");
        // Both sides are compared as parsed JSON, so key order and spacing don't matter.
        EXPECT_EQ(nlohmann::json::parse(sent.body), c.expected) << c.name;
    }
}

TEST_F(UploadWireExchangeTest, PresignAnswersThatCannotBeUsedFailWithTheChannelRecord) {
    // Tells how far presign got. Failures found after the answer was read carry the object key,
    // while an unreadable answer leaves the record as it was sent.
    auto withKey = entryWithId();
    withKey.objectKey = "k/me";
    struct Case {
        const char* name;
        LoopbackAnswer answer;
        std::optional<UploadFailure> expected;
    };
    // The port is known only once the server is running, so the URL is put together here.
    const std::string loopbackUrl = "http://127.0.0.1:" + std::to_string(server.port()) + "/x";
    // An unusable URL is permanent, but an unreadable answer is transient and may be tried again.
    const UploadFailure unusable(Failure::permanent, "unusable signed URL", withKey);
    const UploadFailure unreadable(Failure::transient, "unreadable presign response", entryWithId());
    const Case cases[] = {
        {"no object key", LoopbackAnswer::json(200, R"({"uploadId":"x","signedUrl":"https://h/x"})"),
         unreadable},
        {"no signed URL", LoopbackAnswer::json(200, R"({"uploadId":"x","objectKey":"k/me"})"), unreadable},
        {"an object key that is a number",
         LoopbackAnswer::json(200, R"({"uploadId":"x","objectKey":5,"signedUrl":"https://h/x"})"),
         unreadable},
        {"not JSON", LoopbackAnswer::json(200, "<html>"), unreadable},
        {"another channel echoed", presignGrant("https://h/x", R"(,"channel":"them")"),
         UploadFailure(Failure::permanent, "presign echoed channel them for a me mint", withKey)},
        {"a file URL", presignGrant("file:///tmp/x"), unusable},
        {"an ftp URL", presignGrant("ftp://h/x"), unusable},
        {"plain http to another host", presignGrant("http://192.0.2.1/x"), unusable},
        {"https without a host", presignGrant("https:///x"), unusable},
        {"no URL at all", presignGrant("not a url"), unusable},
        {"https", presignGrant("https://h/x"), std::nullopt},
        {"https in capitals", presignGrant("HTTPS://h/x"), std::nullopt},
        {"the same channel echoed", presignGrant("https://h/x", R"(,"channel":"me")"), std::nullopt},
        {"plain http to this computer", presignGrant(loopbackUrl), std::nullopt},
    };
    for (const auto& c : cases) {
        presignAnswers(c.answer);
        EXPECT_EQ(uploadFailureOf([&] { AudioUploader::presign(*api, presignRequest()); }), c.expected)
            << c.name;
    }
}

TEST_F(UploadWireExchangeTest, APresignRefusalCarriesTheChannelRecordAndTheServersCode) {
    presignAnswers(LoopbackAnswer::json(409, R"({"error":"upload_already_delivered"})"));
    const auto failure = uploadFailureOf([&] { AudioUploader::presign(*api, presignRequest()); });
    // The server's code appears twice, inside the reason for people and as a field of its own for
    // callers to branch on. The record has no object key, since a refusal grants none.
    EXPECT_EQ(failure, UploadFailure(Failure::permanent, "rejected: HTTP 409 upload_already_delivered",
                                     entryWithId(), "upload_already_delivered"));
}

TEST_F(UploadWireExchangeTest, ServerRefusalsAreClassedAndOnlyWaitCodesPassTheirDelayOn) {
    struct Case {
        const char* name;
        LoopbackAnswer answer;
        UploadFailure expected;
    };
    const auto refusal = [](int status, const std::string& code) {
        return LoopbackAnswer::json(status, R"({"error":")" + code + "\"}");
    };
    // The delay is always part of the reason when the server sent one, but it becomes a field just
    // for the codes that mean waiting. "election_pending" with Retry-After 120 yields a delay of
    // 120, while "not_elected" with the same header yields none. A 409 is permanent without a code
    // and transient with these ones, and a 400 keeps its code in the reason alone.
    const Case cases[] = {
        {"409 without a code", LoopbackAnswer::json(409, "{}"),
         UploadFailure(Failure::permanent, "rejected: HTTP 409")},
        {"409 size mismatch", refusal(409, "size_mismatch"),
         UploadFailure(Failure::transient, "rejected: HTTP 409 size_mismatch", std::nullopt,
                       "size_mismatch")},
        {"election pending with Retry-After",
         refusal(409, "election_pending").withHeader("Retry-After", "120"),
         UploadFailure(Failure::transient, "rejected: HTTP 409 election_pending, retry after 120 s",
                       std::nullopt, "election_pending", 120)},
        {"cooling off, rate limited", refusal(429, "reupload_cooling_off").withHeader("Retry-After", "30"),
         UploadFailure(Failure::transient, "rejected: HTTP 429 reupload_cooling_off, retry after 30 s",
                       std::nullopt, "reupload_cooling_off", 30)},
        {"another code with Retry-After", refusal(409, "not_elected").withHeader("Retry-After", "120"),
         UploadFailure(Failure::transient, "rejected: HTTP 409 not_elected, retry after 120 s", std::nullopt,
                       "not_elected")},
        {"bad request", refusal(400, "invalid_upload"),
         UploadFailure(Failure::permanent, "badRequest: invalid_upload")},
    };
    for (const auto& c : cases) {
        server.respond("POST", kFinalizePath,
                       [answer = c.answer](const testing::RecordedRequest&) { return answer; });
        EXPECT_EQ(
            uploadFailureOf([&] {
                // Goes below finalize to the shared sending step, with a body that has no meaning
                // and no authorization id. No channel is involved, so the failures carry no
                // record.
                AudioUploader::sendJSON(*api, RuzoviredEndpoint::audioFinalize, {{"k", 1}}, std::nullopt);
            }),
            c.expected)
            << c.name;
    }
    // Looks at the request of the last row; an absent id must leave the header out rather than
    // send it empty.
    EXPECT_FALSE(lastRequest().header("x-orvik-recording-authorization")) << "no id, no header";
}

TEST_F(UploadWireExchangeTest, AServerThatStaysDownIsTransientAndALostSignInNeedsRepair) {
    server.script("POST", kFinalizePath, LoopbackAnswer::withStatus(503));
    // Fails after the server's 503 answers, and the failure must stay retryable.
    const auto down =
        uploadFailureOf([&] { AudioUploader::finalize(*api, kWireUploadId, "auth-1", std::nullopt); });
    ASSERT_TRUE(down);
    EXPECT_EQ(down->classification(), Failure::transient);
    // Checks just the prefix, because what follows is detail from the client.
    EXPECT_TRUE(down->reason().starts_with("unavailable: ")) << down->reason();

    // Takes away the access token that SetUp stored. The same finalize call now ends in
    // authRepair, which tells the caller that signing in again is needed and a plain retry won't
    // do.
    credentials->deleteItem(CredentialItem::accessToken);
    const auto signedOut =
        uploadFailureOf([&] { AudioUploader::finalize(*api, kWireUploadId, "auth-1", std::nullopt); });
    ASSERT_TRUE(signedOut);
    EXPECT_EQ(signedOut->classification(), Failure::authRepair);
    EXPECT_TRUE(signedOut->reason().starts_with("repairRequired: ")) << signedOut->reason();
}

TEST_F(UploadWireExchangeTest, AStoppedCallEndsInCancellationNotInAFailure) {
    presignAnswers(presignGrant("https://h/x"));
    std::stop_source stop;
    // Stops before the call, while the server has a good answer ready, so the stop is the one
    // thing that can end it. The result must be CancellationError, as an UploadFailure would make
    // a stopped upload look like a failed one.
    stop.request_stop();
    EXPECT_THROW(AudioUploader::presign(*api, presignRequest(), stop.get_token()), CancellationError);
}

TEST_F(UploadWireExchangeTest, FinalizeSendsTheOffsetMapOnlyWhenItHasOneThatJsonCanCarry) {
    server.script("POST", kFinalizePath, LoopbackAnswer::json(200, R"({"bytesUploaded":4000})"));
    const nlohmann::json base = {{"uploadId", kWireUploadIdLower}, {"contractVersion", 3}};
    auto withMap = base;
    // In nlohmann::json a braced list of string-and-value pairs becomes an object, and a list of
    // such objects becomes an array. The extra level of braces is what makes "segments" an array
    // of two. The numbers are those of the "a map" row: {8, 5, 5} is source start 8, trimmed start
    // 5, duration 5.
    withMap["offsetMap"] = {{"segments",
                             {{{"sourceStart", 0.0}, {"trimmedStart", 0.0}, {"duration", 5.0}},
                              {{"sourceStart", 8.0}, {"trimmedStart", 5.0}, {"duration", 5.0}}}},
                            {"sourceDurationSeconds", 13.0}};
    struct Case {
        const char* name;
        std::optional<OffsetMap> map;
        nlohmann::json expected;
        bool logged;
    };
    // JSON has no way to write NaN, which makes this a simple value for a map that can't be sent.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A map that can't be written must not hold up the upload: finalize still succeeds, sends the
    // same body as with no map, and leaves one line in the log.
    const Case cases[] = {
        {"no map", std::nullopt, base, false},
        {"a map", OffsetMap{{{0, 0, 5}, {8, 5, 5}}, 13}, withMap, false},
        {"a map with a duration that is not a number", OffsetMap{{{0, 0, nan}}, 13}, base, true},
    };
    for (const auto& c : cases) {
        // Clears the lines of the row before, so the count below belongs to this call.
        log.clear();
        // The 4000 comes from the server's bytesUploaded, which finalize returns.
        EXPECT_EQ(AudioUploader::finalize(*api, kWireUploadId, "auth-1", c.map), 4000) << c.name;
        const auto sent = lastRequest();
        EXPECT_EQ(sent.target, kFinalizePath);
        EXPECT_EQ(sent.header("x-orvik-recording-authorization"), "auth-1");
        EXPECT_EQ(nlohmann::json::parse(sent.body), c.expected) << c.name;
        const auto lines = log.messagesIn("upload");
        EXPECT_EQ(lines.size(), c.logged ? 1U : 0U) << c.name;
        // The second test keeps front() off an empty list when the count check above has already
        // failed but not stopped the test.
        if (c.logged && !lines.empty()) {
            EXPECT_TRUE(lines.front().starts_with("finalize: offset map failed to serialize \xE2\x80\x94 "))
                << lines.front();
        }
    }
}

TEST_F(UploadWireExchangeTest, AnUnreadableFinalizeAnswerIsTransient) {
    // The count is missing, is a string, or the answer isn't an object at all. The string "4000"
    // isn't converted to a number.
    for (const char* body : {"{}", R"({"bytesUploaded":"4000"})", "[]"}) {
        server.script("POST", kFinalizePath, LoopbackAnswer::json(200, body));
        EXPECT_EQ(
            uploadFailureOf([&] { AudioUploader::finalize(*api, kWireUploadId, "auth-1", std::nullopt); }),
            UploadFailure(Failure::transient, "unreadable finalize response"))
            << body;
    }
}

TEST(UploadFailureClass, EveryServerErrorHasItsClass) {
    struct Case {
        const char* name;
        APIError error;
        Failure expected;
    };
    // Status and code decide together. A 409 is permanent on its own but transient with
    // "election_pending", "size_mismatch" or "remint_mismatch", and the listed 404 and 410 codes
    // are transient too. "reupload_cooling_off" with 403 is permanent despite its delay, although
    // the exchange test above has it transient with 429. Statuses 408 and 429 are transient with
    // or without a known code, 426 is permanent, and a 302 counts as transient.
    const Case cases[] = {
        {"bad request", APIError::badRequest("bad"), Failure::permanent},
        {"repair required", APIError::repairRequired(), Failure::authRepair},
        {"unavailable", APIError::unavailable("down"), Failure::transient},
        {"illegal transition", APIError::illegalTransition(PairingState::paired, PairingState::unpaired),
         Failure::transient},
        {"404 not elected", APIError::rejected(404, "not_elected", std::nullopt), Failure::transient},
        {"410 abandoned", APIError::rejected(410, "upload_abandoned", std::nullopt), Failure::transient},
        {"410 window elapsed", APIError::rejected(410, "upload_window_elapsed", std::nullopt),
         Failure::transient},
        {"409 remint mismatch", APIError::rejected(409, "remint_mismatch", std::nullopt), Failure::transient},
        {"409 election pending", APIError::rejected(409, "election_pending", std::nullopt),
         Failure::transient},
        {"409 size mismatch", APIError::rejected(409, "size_mismatch", std::nullopt), Failure::transient},
        {"404 object missing", APIError::rejected(404, "object_missing", std::nullopt), Failure::transient},
        {"403 cooling off", APIError::rejected(403, "reupload_cooling_off", 30.0), Failure::permanent},
        {"409 without code", APIError::rejected(409, std::nullopt, std::nullopt), Failure::permanent},
        {"408", APIError::rejected(408, std::nullopt, std::nullopt), Failure::transient},
        {"429", APIError::rejected(429, "slow_down", std::nullopt), Failure::transient},
        {"426", APIError::rejected(426, std::nullopt, std::nullopt), Failure::permanent},
        {"302", APIError::rejected(302, std::nullopt, std::nullopt), Failure::transient},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AudioUploader::classify(c.error), c.expected) << c.name;
        // Building a failure must give the same class as classify, so that the two can't drift
        // apart.
        EXPECT_EQ(AudioUploader::failure(c.error).classification(), c.expected) << c.name;
    }
    // For an illegal transition the reason is the error's own what() text.
    EXPECT_EQ(
        AudioUploader::failure(APIError::illegalTransition(PairingState::paired, PairingState::unpaired))
            .reason(),
        APIError::illegalTransition(PairingState::paired, PairingState::unpaired).what());
}

TEST(UploadFailureClass, APutResultGoesOnOnlyWith2xxAndAHandOffIsNoFailure) {
    auto entry = ChannelUpload{kWireUploadId};
    entry.objectKey = "k/me";
    // The expected record after a transfer: bytesUploaded is filled in from the result even when
    // the PUT failed, so the failure shows how much was sent.
    auto sent = entry;
    sent.bytesUploaded = 900;
    struct Case {
        const char* name;
        AudioTransferResult result;
        std::optional<UploadFailure> expected;
    };
    // A result holds the status, the bytes sent and a message. The 403 is permanent, while 302,
    // 408, 429 and 500 are transient. With no status the message becomes the reason, and a fixed
    // text takes its place when there is no message either.
    const Case cases[] = {
        {"204", {204, 900, std::nullopt}, std::nullopt},
        {"403", {403, 900, std::nullopt}, UploadFailure(Failure::permanent, "PUT returned 403", sent)},
        {"302", {302, 900, std::nullopt}, UploadFailure(Failure::transient, "PUT returned 302", sent)},
        {"408", {408, 900, std::nullopt}, UploadFailure(Failure::transient, "PUT returned 408", sent)},
        {"429", {429, 900, std::nullopt}, UploadFailure(Failure::transient, "PUT returned 429", sent)},
        {"500", {500, 900, std::nullopt}, UploadFailure(Failure::transient, "PUT returned 500", sent)},
        {"no answer",
         {std::nullopt, 900, std::nullopt},
         UploadFailure(Failure::transient, "PUT returned no response", sent)},
        {"no answer with a message",
         {std::nullopt, 900, "Connection reset by peer"},
         UploadFailure(Failure::transient, "Connection reset by peer", sent)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(uploadFailureOf([&] { AudioUploader::acceptTransfer(c.result, entry); }), c.expected)
            << c.name;
    }
    // The 204 row above shows just that nothing was thrown; this checks the returned record as
    // well.
    EXPECT_EQ(AudioUploader::acceptTransfer({204, 900, std::nullopt}, entry), sent);
    // The fourth field marks a hand-off. Without it, a result with no status would be the
    // transient "PUT returned no response"; with it the call ends in CancellationError, so nothing
    // is recorded as failed.
    EXPECT_THROW(AudioUploader::acceptTransfer({std::nullopt, 300, std::nullopt, true}, entry),
                 CancellationError);
}

}  // namespace
}  // namespace ruzovired
