// The ad-hoc meeting client end to end: real HTTP to a loopback workspace server through the API
// client and its libcurl transport.
#include "consent/AdhocMeetingClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "auth/APIError.h"
#include "auth/OrvikAPIClient.h"
#include "auth/doubles/InMemoryCredentialStore.h"
#include "common/LogCapture.h"
#include "core/auth/ClientTestKit.h"
#include "meetings/MeetingTimestamp.h"
#include "servers/LoopbackClient.h"
#include "servers/LoopbackServer.h"
#include "support/CancellationError.h"

namespace ruzovired {

// GoogleTest finds these printers by argument-dependent lookup, so they stand in ruzovired itself.
// Inside the unnamed namespace below the lookup would pass them by, and a failed comparison would
// print a generic dump instead of the error's own text.
void PrintTo(const AdhocMeetingError& error, std::ostream* out) {
    *out << error.what();
}

void PrintTo(const ClassificationOutcome& outcome, std::ostream* out) {
    *out << outcome.description();
}

namespace {

using testing::LoopbackAnswer;
using testing::LoopbackServer;
using testing::storePairing;

// One path serves the whole client, so the tests tell the calls apart by method and body: POST
// mints, PATCH closes, cancels or classifies, and DELETE aborts.
constexpr const char* kPath = "/api/ruzovired/meetings/adhoc";

// GoogleTest builds this fixture anew for each test, so answers, requests and log lines do not
// leak from one test to the next. Within a test they pile up, which is why the loops below look at
// the last request or compare with a count taken before the call.
class AdhocMeetingClientTest : public ::testing::Test {
  protected:
    // This runs after the members are built, so the pairing reaches the API client through the
    // store they share, not through a constructor.
    void SetUp() override { storePairing(*store); }

    // The one request the server received, and its body as JSON.
    testing::RecordedRequest onlyRequest() const {
        // A method that returns a value cannot use ASSERT, so a wrong count is recorded and the
        // code goes on. The empty check then keeps front() off an empty list.
        const auto requests = server.requests();
        EXPECT_EQ(requests.size(), 1U);
        return requests.empty() ? testing::RecordedRequest{} : requests.front();
    }
    // The parse throws on a body that is not JSON, so a malformed request fails the test without a
    // check of its own.
    static nlohmann::json bodyOf(const testing::RecordedRequest& request) {
        return nlohmann::json::parse(request.body);
    }

    // Every later request of that method gets this answer.
    void answerWith(const std::string& method, const LoopbackAnswer& answer) {
        // The lambda holds its own copy of the answer, because the server calls it after this
        // method has returned, when the caller's reference may no longer be valid.
        server.respond(method, kPath, [answer](const testing::RecordedRequest&) { return answer; });
    }

    // Taking just the lines under this name keeps whatever else a call logs out of the counts and
    // comparisons.
    std::vector<std::string> classifyLines() const { return log.messagesIn("adhoc-classify"); }

    // The order of these members matters: loopback takes the server and the store, api comes from
    // loopback, and client takes api. Members are built from top to bottom, so moving one above
    // what it uses would hand it an object that does not exist yet.
    LoopbackServer server;
    std::shared_ptr<InMemoryCredentialStore> store = std::make_shared<InMemoryCredentialStore>();
    testing::LoopbackClient loopback{server, store};
    std::shared_ptr<OrvikAPIClient> api = loopback.client();
    AdhocMeetingClient client{api};
    // Being last, the capture is built after the clients, so lines logged while they are set up
    // cannot appear in the complete list that the mint test compares.
    testing::LogCapture log;
};

// Written in upper case so that the lower-case text expected in the request body proves a
// conversion took place.
const Uuid kToken = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

// A title that is absent and a title that is empty are different requests: nullopt leaves the key
// out, while an empty string is sent as an empty title.
TEST_F(AdhocMeetingClientTest, MintSendsTheTokenInLowerCaseAndTheTitleWheneverOneIsGiven) {
    // One scripted answer serves all three mints of the loop. Its title differs from every title
    // sent, so the comparison below shows that the returned meeting is read from the answer and
    // not copied from the request.
    server.script("POST", kPath,
                  LoopbackAnswer::json(200, R"({"meetingId":"mt-1","externalId":"adhoc-x",)"
                                            R"("startsAt":"2025-03-05T14:07:09.123Z","title":"Stand-up"})"));
    struct Case {
        std::optional<std::string> title;
        nlohmann::json expected;
    };
    const std::string token = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f";
    for (const Case& c : {
             Case{std::nullopt, {{"captureToken", token}}},
             Case{"", {{"captureToken", token}, {"title", ""}}},
             Case{"Call with Ana", {{"captureToken", token}, {"title", "Call with Ana"}}},
         }) {
        const auto meeting = client.mint(kToken, c.title);
        EXPECT_EQ(meeting, (AdhocMeeting{"mt-1", "adhoc-x",
                                         MeetingTimestamp::parse("2025-03-05T14:07:09.123Z"), "Stand-up"}));
        // Earlier cases have left their requests in the list, so the newest one belongs to this
        // case.
        const auto received = server.requests().back();
        EXPECT_EQ(received.method, "POST");
        EXPECT_EQ(received.target, kPath);
        EXPECT_EQ(received.header("Content-Type"), "application/json");
        EXPECT_EQ(bodyOf(received), c.expected);
    }
}

// A 503 would be tried again for a call such as close. A mint gives up after one request and hands
// the failure to its caller, wrapped as a transport error that still carries the API client's own
// error.
TEST_F(AdhocMeetingClientTest, AMintIsARecordingStartThatIsNotRetried) {
    server.script("POST", kPath, LoopbackAnswer::json(503, "{}"));
    try {
        client.mint(kToken, std::nullopt);
        // Without this line a mint that returned normally would skip the catch block and the test
        // would go on to the checks below it.
        FAIL() << "expected a failure";
    } catch (const AdhocMeetingError& error) {
        EXPECT_EQ(error.kind(), AdhocMeetingError::Kind::transport);
        // This has to be an ASSERT, since the next line reads through the optional and must not
        // run when it is empty.
        ASSERT_TRUE(error.transportError());
        EXPECT_EQ(error.transportError()->kind(), APIError::Kind::unavailable);
    }
    EXPECT_EQ(server.requestCount("POST", kPath), 1U);
    // The complete log is compared, so one more captured line from any part of the call breaks
    // this test, even when the mint itself still behaves.
    EXPECT_EQ(log.messages(), std::vector<std::string>{
                                  "recording start: /api/ruzovired/meetings/adhoc jumped 0 queued requests"});
}

// The two ids must be present as strings or the whole answer is refused. The start time and the
// title are optional: a wrong type, a null or an unreadable time leaves that field empty and the
// meeting is still returned.
TEST_F(AdhocMeetingClientTest, MintAnswersAreReadLeniently) {
    struct Case {
        std::string body;
        // An empty value here means that the mint must throw the malformed-response error instead
        // of returning a meeting.
        std::optional<AdhocMeeting> expected;
    };
    const auto missing = AdhocMeetingError::malformedResponse("mint: missing meetingId/externalId");
    // For example, a numeric startsAt and the number 7 as title both give a meeting with ids "m"
    // and "e" and nothing else, while the number 42 as externalId is an error. A body that is no
    // object, no JSON or empty ends in that same error.
    for (const Case& c : {
             Case{R"({"meetingId":"m","externalId":"e","startsAt":1741183629})",
                  AdhocMeeting{"m", "e", {}, {}}},
             Case{R"({"meetingId":"m","externalId":"e","startsAt":"tomorrow","title":7})",
                  AdhocMeeting{"m", "e", {}, {}}},
             Case{R"({"meetingId":"m","externalId":"e","startsAt":null,"title":"T"})",
                  AdhocMeeting{"m", "e", {}, "T"}},
             Case{R"({"meetingId":"m"})", std::nullopt},
             Case{R"({"meetingId":"m","externalId":42})", std::nullopt},
             Case{R"({"externalId":"e"})", std::nullopt},
             Case{R"(["m","e"])", std::nullopt},
             Case{"not json", std::nullopt},
             Case{"", std::nullopt},
         }) {
        answerWith("POST", LoopbackAnswer::json(200, c.body));
        try {
            const auto meeting = client.mint(kToken, std::nullopt);
            // A filled optional never equals an empty one, so a case that should have thrown fails
            // here. The catch block checks the opposite mistake.
            EXPECT_EQ(std::optional(meeting), c.expected) << c.body;
        } catch (const AdhocMeetingError& error) {
            EXPECT_FALSE(c.expected) << c.body;
            EXPECT_EQ(error, missing) << c.body;
            EXPECT_STREQ(error.what(), "mint: missing meetingId/externalId");
        }
    }
}

// Status and error code together choose the error. A 409 with capture_token_conflict has an error
// of its own, but a 409 with another code, or with none, stays a plain rejection that keeps what
// the server said.
TEST_F(AdhocMeetingClientTest, RefusalsTranslateToTheClientsOwnErrors) {
    struct Case {
        LoopbackAnswer answer;
        AdhocMeetingError expected;
    };
    // Two rows show finer rules. The Retry-After of 5 on the 404 leaves no trace, as the result is
    // a plain rejection with "gone". A 400 without a code gets the text "bad request", whereas a
    // 409 without one keeps an empty code.
    for (const Case& c : {
             Case{LoopbackAnswer::json(409, R"({"error":"capture_token_conflict"})"),
                  AdhocMeetingError::captureTokenConflict()},
             Case{LoopbackAnswer::json(409, R"({"error":"cancelled"})"),
                  AdhocMeetingError::rejected(409, "cancelled")},
             Case{LoopbackAnswer::json(409, "{}"), AdhocMeetingError::rejected(409, std::nullopt)},
             Case{LoopbackAnswer::json(429, "{}").withHeader("Retry-After", "120"),
                  AdhocMeetingError::rateLimited(120)},
             Case{LoopbackAnswer::json(429, "{}"), AdhocMeetingError::rateLimited(std::nullopt)},
             Case{LoopbackAnswer::json(403, R"({"error":"recording_disabled"})"),
                  AdhocMeetingError::recordingDisabled()},
             Case{LoopbackAnswer::json(403, R"({"error":"read_only_seat"})"),
                  AdhocMeetingError::readOnlySeat()},
             Case{LoopbackAnswer::json(404, R"({"error":"gone"})").withHeader("Retry-After", "5"),
                  AdhocMeetingError::rejected(404, "gone")},
             Case{LoopbackAnswer::json(400, R"({"error":"title_too_long"})"),
                  AdhocMeetingError::rejected(400, "title_too_long")},
             Case{LoopbackAnswer::json(400, "{}"), AdhocMeetingError::rejected(400, "bad request")},
         }) {
        answerWith("POST", c.answer);
        try {
            client.mint(kToken, std::nullopt);
            FAIL() << "expected " << c.expected.what();
        } catch (const AdhocMeetingError& error) {
            EXPECT_EQ(error, c.expected) << error.what();
        }
    }
}

// Failures that are not an answer from the server, such as a needed repair or an illegal state
// change, are wrapped as they are, so a caller can still look at the original error.
TEST_F(AdhocMeetingClientTest, TranslateKeepsTheAPIClientsOwnFailuresUnchanged) {
    for (const auto& error :
         {APIError::repairRequired(), APIError::unavailable("server error 503 after 6 attempts"),
          APIError::illegalTransition(PairingState::unpaired, PairingState::paired)}) {
        EXPECT_EQ(AdhocMeetingClient::translate(error), AdhocMeetingError::transport(error));
    }
    // The 3 does not survive the translation: for a 403 just the status and the optional code are
    // carried over.
    EXPECT_EQ(AdhocMeetingClient::translate(APIError::rejected(403, std::nullopt, 3)),
              AdhocMeetingError::rejected(403, std::nullopt));
}

TEST_F(AdhocMeetingClientTest, CloseCancelAndAbortSendTheirBodiesToTheOnePath) {
    for (const char* method : {"PATCH", "DELETE"}) {
        // The answer is deliberately not JSON. The calls below still have to return normally, so
        // success rests on the status and not on the body.
        server.script(method, kPath, LoopbackAnswer::json(200, "whatever"));
    }
    struct Case {
        std::function<void()> call;
        std::string method;
        nlohmann::json expected;
    };
    // The end flag is sent when it is true and left out when it is false, never sent as false.
    // Title follows the mint's rule, so an empty one is still sent. Cancel is a PATCH with its own
    // flag, while abort is a DELETE that carries just the id.
    for (const Case& c : {
             Case{
                 [&] { client.close("adhoc-x", std::nullopt, false); }, "PATCH", {{"externalId", "adhoc-x"}}},
             Case{[&] { client.close("adhoc-x", std::nullopt, true); },
                  "PATCH",
                  {{"externalId", "adhoc-x"}, {"end", true}}},
             Case{[&] { client.close("adhoc-x", "", false); },
                  "PATCH",
                  {{"externalId", "adhoc-x"}, {"title", ""}}},
             Case{[&] { client.close("adhoc-x", "T", true); },
                  "PATCH",
                  {{"externalId", "adhoc-x"}, {"title", "T"}, {"end", true}}},
             Case{[&] { client.cancel("adhoc-x"); }, "PATCH", {{"externalId", "adhoc-x"}, {"cancel", true}}},
             Case{[&] { client.abort("adhoc-x"); }, "DELETE", {{"externalId", "adhoc-x"}}},
         }) {
        c.call();
        const auto received = server.requests().back();
        EXPECT_EQ(received.method, c.method);
        EXPECT_EQ(received.target, kPath);
        EXPECT_EQ(received.header("Content-Type"), "application/json");
        EXPECT_EQ(bodyOf(received), c.expected);
    }
}

// The scripted answers are given in turn, so the 502 goes to the first attempt and the 200 to the
// second. The call returns without an error, and the count of 2 proves that the retry happened.
TEST_F(AdhocMeetingClientTest, CloseIsRetriedAfterAServerError) {
    server.script("PATCH", kPath, LoopbackAnswer::json(502, "{}"));
    server.script("PATCH", kPath, LoopbackAnswer::json(200, "{}"));
    client.close("adhoc-x", std::nullopt, true);
    EXPECT_EQ(server.requestCount("PATCH", kPath), 2U);
}

// The stop is requested before either call starts. Cancellation must come through as its own type,
// because a caller that catches AdhocMeetingError would otherwise take a stopped call for a failed
// one.
TEST_F(AdhocMeetingClientTest, AStoppedCallFailsWithCancellationUnchanged) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(client.cancel("adhoc-x", stop.get_token()), CancellationError);
    EXPECT_THROW(client.mint(kToken, std::nullopt, stop.get_token()), CancellationError);
}

TEST_F(AdhocMeetingClientTest, ClassifySendsTheRevisionTheWireTypeAndOnlyTheGivenFields) {
    // The echoed revision has to be 3, the one both calls send, as an answer with another revision
    // would not count as ok.
    server.script("PATCH", kPath, LoopbackAnswer::json(200, R"({"ok":true,"revision":3})"));
    EXPECT_EQ(client.classify("adhoc-x", 3, std::nullopt, AdhocMeetingType::internalMeeting, std::nullopt),
              ClassificationOutcome::ok());
    // This check has to come before the second classify, because onlyRequest expects exactly one
    // request on the server.
    EXPECT_EQ(bodyOf(onlyRequest()),
              (nlohmann::json{{"externalId", "adhoc-x"},
                              {"classify", {{"revision", 3}, {"meetingType", "internal"}}}}));

    EXPECT_EQ(client.classify("adhoc-x", 3, "Deal review", AdhocMeetingType::deal, "deal-9"),
              ClassificationOutcome::ok());
    EXPECT_EQ(
        bodyOf(server.requests().back()),
        (nlohmann::json{
            {"externalId", "adhoc-x"},
            {"classify",
             {{"revision", 3}, {"meetingType", "deal"}, {"title", "Deal review"}, {"dealId", "deal-9"}}}}));
}

// A classification reports its result as a value instead of throwing, and leaves one log line for
// each call. Success needs a 200 whose body has a true ok and the same revision that was sent.
TEST_F(AdhocMeetingClientTest, EveryClassificationAnswerBecomesAnOutcomeAndIsLogged) {
    struct Case {
        LoopbackAnswer answer;
        ClassificationOutcome expected;
        std::string logged;
    };
    // The body is read strictly. Against the sent revision 3, the values 4, 3.0 and "3" are all
    // transient, and so is an ok of 1. Codes are matched by case, so "Cancelled" is not
    // "cancelled". A 404 means not found whatever its code.
    for (const Case& c : {
             Case{LoopbackAnswer::json(200, R"({"ok":true,"revision":3})"), ClassificationOutcome::ok(),
                  "ok"},
             Case{LoopbackAnswer::json(200, R"({"ok":true,"revision":4})"),
                  ClassificationOutcome::transient(), "transient"},
             Case{LoopbackAnswer::json(200, R"({"ok":true,"revision":3.0})"),
                  ClassificationOutcome::transient(), "transient"},
             Case{LoopbackAnswer::json(200, R"({"ok":true,"revision":"3"})"),
                  ClassificationOutcome::transient(), "transient"},
             Case{LoopbackAnswer::json(200, R"({"ok":false,"revision":3})"),
                  ClassificationOutcome::transient(), "transient"},
             Case{LoopbackAnswer::json(200, R"({"ok":1,"revision":3})"), ClassificationOutcome::transient(),
                  "transient"},
             Case{LoopbackAnswer::json(200, R"({"revision":3})"), ClassificationOutcome::transient(),
                  "transient"},
             Case{LoopbackAnswer::json(200, "[]"), ClassificationOutcome::transient(), "transient"},
             Case{LoopbackAnswer::json(409, R"({"error":"stale_revision"})"),
                  ClassificationOutcome::staleRevision(), "staleRevision"},
             Case{LoopbackAnswer::json(409, R"({"error":"cancelled"})"), ClassificationOutcome::cancelled(),
                  "cancelled"},
             Case{LoopbackAnswer::json(409, R"({"error":"capture_token_conflict"})"),
                  ClassificationOutcome::transient(), "transient"},
             Case{LoopbackAnswer::json(409, R"({"error":"Cancelled"})"), ClassificationOutcome::transient(),
                  "transient"},
             Case{LoopbackAnswer::json(404, R"({"error":"anything"})"), ClassificationOutcome::notFound(),
                  "notFound"},
             Case{LoopbackAnswer::json(429, "{}").withHeader("Retry-After", "120"),
                  ClassificationOutcome::rateLimited(120), "rateLimited(retryAfter: 120)"},
             Case{LoopbackAnswer::json(429, "{}"), ClassificationOutcome::rateLimited(std::nullopt),
                  "rateLimited(retryAfter: nil)"},
             Case{LoopbackAnswer::json(400, R"({"error":"bad_type"})"), ClassificationOutcome::invalid(),
                  "invalid"},
             Case{LoopbackAnswer::json(403, R"({"error":"recording_disabled"})"),
                  ClassificationOutcome::authPaused(), "authPaused"},
             Case{LoopbackAnswer::json(403, R"({"error":"read_only_seat"})"),
                  ClassificationOutcome::authPaused(), "authPaused"},
             Case{LoopbackAnswer::json(418, "{}"), ClassificationOutcome::transient(), "transient"},
             Case{LoopbackAnswer::json(503, "{}"), ClassificationOutcome::transient(), "transient"},
         }) {
        answerWith("PATCH", c.answer);
        // Lines from earlier cases stay in the log, so the check is that exactly one was added.
        // The ASSERT below also guards the read of the last line.
        const auto before = classifyLines().size();
        EXPECT_EQ(client.classify("adhoc-x", 3, std::nullopt, AdhocMeetingType::adhoc, std::nullopt),
                  c.expected)
            << c.logged;
        const auto lines = classifyLines();
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_EQ(lines.back(), "adhoc-classify: revision 3 \u2192 " + c.logged);
    }
}

// With the device secret gone the call pauses before any request leaves, which the empty request
// list confirms.
TEST_F(AdhocMeetingClientTest, AClassificationThatNeedsANewSignInPauses) {
    store->deleteItem(CredentialItem::deviceSecret);
    EXPECT_EQ(client.classify("adhoc-x", 1, std::nullopt, AdhocMeetingType::adhoc, std::nullopt),
              ClassificationOutcome::authPaused());
    EXPECT_TRUE(server.requests().empty());
}

// Unlike cancel and mint, which throw when stopped, classify turns the stop into a transient
// outcome and still writes its log line.
TEST_F(AdhocMeetingClientTest, ACancelledClassificationIsTransient) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(
        client.classify("adhoc-x", 2, std::nullopt, AdhocMeetingType::adhoc, std::nullopt, stop.get_token()),
        ClassificationOutcome::transient());
    EXPECT_EQ(classifyLines(), std::vector<std::string>{"adhoc-classify: revision 2 \u2192 transient"});
}

// The mapping is a static function of the error alone, so it is tested without a server or the
// fixture.
TEST(ClassificationOutcomeTest, OutcomeOfEachErrorFollowsTheTable) {
    struct Case {
        AdhocMeetingError error;
        ClassificationOutcome expected;
    };
    // The status is looked at first, and the code matters for a 409: "cancelled" with 409 is
    // cancelled, but the same code with 500 is transient. A 400, 401, 403 or 404 gives its outcome
    // whether or not a code came with it.
    for (const Case& c : {
             Case{AdhocMeetingError::rateLimited(7), ClassificationOutcome::rateLimited(7)},
             Case{AdhocMeetingError::rejected(400, std::nullopt), ClassificationOutcome::invalid()},
             Case{AdhocMeetingError::rejected(401, "x"), ClassificationOutcome::authPaused()},
             Case{AdhocMeetingError::rejected(403, std::nullopt), ClassificationOutcome::authPaused()},
             Case{AdhocMeetingError::rejected(404, std::nullopt), ClassificationOutcome::notFound()},
             Case{AdhocMeetingError::rejected(409, "cancelled"), ClassificationOutcome::cancelled()},
             Case{AdhocMeetingError::rejected(409, "stale_revision"), ClassificationOutcome::staleRevision()},
             Case{AdhocMeetingError::rejected(409, std::nullopt), ClassificationOutcome::transient()},
             Case{AdhocMeetingError::rejected(500, "cancelled"), ClassificationOutcome::transient()},
             Case{AdhocMeetingError::transport(APIError::repairRequired()),
                  ClassificationOutcome::authPaused()},
             Case{AdhocMeetingError::transport(APIError::unavailable("down")),
                  ClassificationOutcome::transient()},
             Case{AdhocMeetingError::malformedResponse("m"), ClassificationOutcome::transient()},
             Case{AdhocMeetingError::recordingDisabled(), ClassificationOutcome::authPaused()},
             Case{AdhocMeetingError::readOnlySeat(), ClassificationOutcome::authPaused()},
             Case{AdhocMeetingError::captureTokenConflict(), ClassificationOutcome::transient()},
         }) {
        EXPECT_EQ(AdhocMeetingClient::outcome(c.error), c.expected) << c.error.what();
    }
    // This shows that equality takes the waiting time into account. Without that, the rate-limit
    // rows above would pass with any number of seconds.
    EXPECT_NE(ClassificationOutcome::rateLimited(7), ClassificationOutcome::rateLimited(std::nullopt));
}

// The enumerator internalMeeting and its wire value "internal" differ, so the wire text cannot be
// taken from the name. Reading back is exact: neither the enumerator's name nor a capital letter
// is accepted.
TEST(AdhocMeetingTypeTest, RawValuesAreTheWireValues) {
    EXPECT_EQ(wire(AdhocMeetingType::internalMeeting), "internal");
    EXPECT_EQ(wire(AdhocMeetingType::adhoc), "adhoc");
    EXPECT_EQ(wire(AdhocMeetingType::deal), "deal");
    EXPECT_EQ(fromRawValue<AdhocMeetingType>("internal"), AdhocMeetingType::internalMeeting);
    EXPECT_FALSE(fromRawValue<AdhocMeetingType>("internalMeeting"));
    EXPECT_FALSE(fromRawValue<AdhocMeetingType>("Deal"));
}

}  // namespace
}  // namespace ruzovired
