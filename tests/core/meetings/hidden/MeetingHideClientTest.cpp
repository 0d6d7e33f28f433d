// The hidden-meetings client end to end: real HTTP to a loopback workspace server through the API
// client; its translation of the API client's errors row by row.
#include "meetings/hidden/MeetingHideClient.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <stop_token>
#include <string>
#include <vector>

#include "auth/APIError.h"
#include "common/DeepJson.h"
#include "meetings/MeetingTimestamp.h"
#include "servers/PairedLoopback.h"
#include "support/CancellationError.h"

namespace ruzovired {

// gtest finds this through argument-dependent lookup, which does not search the unnamed namespace
// below, so it has to stay outside it.
void PrintTo(const MeetingHideError& error, std::ostream* out) {
    *out << error.what();
}

namespace {

using HideKind = MeetingHideError::Kind;
using testing::LoopbackAnswer;

constexpr const char* kHiddenListPath = "/api/ruzovired/meetings/hidden";
constexpr const char* kHideM1Path = "/api/ruzovired/meetings/m1/hide";
// The JSON form of `kHidden` below; the list tests compare the two, so they must change together.
const std::string kHiddenElement =
    R"({"id":"h1","title":"Board","starts_at":"2026-03-02T09:00:00Z","hidden_at":"2026-03-01T14:05:09.250Z",)"
    R"("hidden_by":"u7","calendar_id":"c1"})";

MeetingTimestamp::Instant hideUtc(const char* text) {
    // Only for literals that are known to parse, as the result is dereferenced without a check.
    return *MeetingTimestamp::parse(text);
}

// The values go in by position: id, title, start, hidden time, hider and calendar. The fraction
// .250 has to survive decoding for the comparison to hold.
const HiddenMeeting kHidden{
    "h1", "Board", hideUtc("2026-03-02T09:00:00Z"), hideUtc("2026-03-01T14:05:09.250Z"), "u7", "c1"};

// gtest builds a new fixture for each test, so requests and answers do not carry over. The leading
// `::` matters, since `testing` alone also names the project's own helpers in this namespace.
class MeetingHideClientTest : public ::testing::Test {
  protected:
    void answer(const std::string& method, const std::string& path, const LoopbackAnswer& answer) {
        paired.answerAlways(method, path, answer);
    }
    // Sets the answer first and then makes the call. What the call throws passes through, so the
    // failure tests can wrap this helper in `failureOf`.
    MeetingHideReceipt hideAnswering(const std::string& body) {
        answer("POST", kHideM1Path, LoopbackAnswer::json(200, body));
        return client.hide("m1");
    }
    std::vector<HiddenMeeting> listAnswering(const std::string& body) {
        answer("GET", kHiddenListPath, LoopbackAnswer::json(200, body));
        return client.hiddenMeetings();
    }
    // The error of a call that must fail.
    static std::optional<MeetingHideError> failureOf(const std::function<void()>& call) {
        // The qualified name picks the shared helper; an unqualified one would find this member
        // itself.
        return testing::failureOf<MeetingHideError>(call);
    }

    // Declared before the client, which is built from its `api`; members are initialised in this
    // order and destroyed in reverse.
    testing::PairedLoopback paired;
    MeetingHideClient client{paired.api};
};

TEST_F(MeetingHideClientTest, HidePostsWithoutBodyAndReturnsTheReceipt) {
    // The answer names "srv-1" although "m1" was asked for, so the receipt must take its id from
    // the server and not from the argument.
    const auto receipt = hideAnswering(R"({"meetingId":"srv-1","hiddenAt":"2026-03-01T14:05:09Z"})");
    EXPECT_EQ(receipt, (MeetingHideReceipt{"srv-1", hideUtc("2026-03-01T14:05:09Z")}));
    const auto sent = paired.onlyRequest();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, kHideM1Path);
    EXPECT_EQ(sent.body, "");
}

TEST_F(MeetingHideClientTest, RestoreDeletesTheHideOfTheHiddenMeetingWithoutBody) {
    // The body is deliberately not JSON: a restore that tried to decode it would fail here.
    answer("DELETE", "/api/ruzovired/meetings/srv-1/hide", LoopbackAnswer::json(200, "not read"));
    client.restore("srv-1");
    const auto sent = paired.onlyRequest();
    EXPECT_EQ(sent.method, "DELETE");
    EXPECT_EQ(sent.target, "/api/ruzovired/meetings/srv-1/hide");
    EXPECT_EQ(sent.body, "");
}

TEST_F(MeetingHideClientTest, IdsReachThePathOnlyPercentEncoded) {
    struct Case {
        const char* name;
        std::string id;
        std::string target;
    };
    // Inside a longer id the dots stay as they are and only the separators are encoded: "/"
    // becomes %2F, "?" %3F and "#" %23. An id that is nothing but "." or ".." has its dots encoded
    // too, since such a path segment would otherwise mean a folder step.
    const Case cases[] = {
        {"separators and dots", "a/../b?x#y", "/api/ruzovired/meetings/a%2F..%2Fb%3Fx%23y/hide"},
        {"a parent-folder id", "..", "/api/ruzovired/meetings/%2E%2E/hide"},
        {"a current-folder id", ".", "/api/ruzovired/meetings/%2E/hide"},
    };
    for (const auto& c : cases) {
        answer("POST", c.target, LoopbackAnswer::json(200, R"({"meetingId":"srv-1"})"));
        // A restore is also content with a 204, which has no body.
        answer("DELETE", c.target, LoopbackAnswer::withStatus(204));
        client.hide(c.id);
        client.restore(c.id);
        const auto requests = paired.server.requests();
        // Stops before the index below: with fewer than two requests the unsigned `size() - 2`
        // would wrap round. The list keeps growing over the cases, so the last two entries are
        // this case's hide and then its restore.
        ASSERT_GE(requests.size(), 2U) << c.name;
        EXPECT_EQ(requests[requests.size() - 2].target, c.target) << c.name;
        EXPECT_EQ(requests.back().target, c.target) << c.name;
    }
}

// The two keys are treated differently: without a usable meeting id the whole answer is malformed,
// while a hidden time that cannot be read is just left empty.
TEST_F(MeetingHideClientTest, AReceiptNeedsAMeetingIdAndKeepsOnlyAReadableHiddenTime) {
    struct Case {
        const char* name;
        std::string body;
        std::optional<MeetingHideReceipt> expected;
    };
    const Case cases[] = {
        {"a numeric hidden time is none", R"({"meetingId":"srv-1","hiddenAt":5})",
         MeetingHideReceipt{"srv-1"}},
        {"no hidden time", R"({"meetingId":"srv-1"})", MeetingHideReceipt{"srv-1"}},
        {"an unreadable hidden time is none", R"({"meetingId":"srv-1","hiddenAt":"yesterday"})",
         MeetingHideReceipt{"srv-1"}},
        {"a hidden time with a fraction", R"({"meetingId":"srv-1","hiddenAt":"2026-03-01T14:05:09.5Z"})",
         MeetingHideReceipt{"srv-1", hideUtc("2026-03-01T14:05:09.5Z")}},
        {"an empty object", "{}", std::nullopt},
        {"an empty meeting id", R"({"meetingId":""})", std::nullopt},
        {"a numeric meeting id", R"({"meetingId":7})", std::nullopt},
        {"a list", R"([{"meetingId":"srv-1"}])", std::nullopt},
        {"not JSON", "hidden", std::nullopt},
    };
    for (const auto& c : cases) {
        // A case without an expected receipt must fail, and with the same malformed-response error
        // whatever was wrong with the body.
        if (c.expected) {
            EXPECT_EQ(hideAnswering(c.body), *c.expected) << c.name;
        } else {
            // An optional without a value never equals an error, so a call that wrongly succeeds
            // fails the check as well.
            EXPECT_EQ(failureOf([&] { hideAnswering(c.body); }),
                      MeetingHideError::refused(HideKind::malformedResponse))
                << c.name;
        }
    }
}

// Only the id decides whether an element stays. Any other field in these cases that is null, of
// the wrong type or unreadable is left empty and its element is kept.
TEST_F(MeetingHideClientTest, TheHiddenListKeepsTheElementsThatReadInTheServersOrder) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<HiddenMeeting> expected;
    };
    const Case cases[] = {
        {"an element without id and a number are left out",
         "[" + kHiddenElement + R"(,{"title":"x"},5])",
         {kHidden}},
        {"an empty list", "[]", {}},
        {"an unreadable start is none", R"([{"id":"h2","starts_at":"soon"}])", {HiddenMeeting{"h2"}}},
        {"a hider that is a number is none", R"([{"id":"h2","hidden_by":7}])", {HiddenMeeting{"h2"}}},
        {"null texts are none", R"([{"id":"h2","title":null,"calendar_id":null}])", {HiddenMeeting{"h2"}}},
        {"camel-case keys are ignored",
         R"([{"id":"h2","startsAt":"2026-03-02T09:00:00Z","hiddenBy":"u7"}])",
         {HiddenMeeting{"h2"}}},
        {"a numeric id is left out", R"([{"id":3},{"id":"h2"}])", {HiddenMeeting{"h2"}}},
        {"neither sorted nor deduplicated",
         R"([{"id":"b"},{"id":"a"},{"id":"b"}])",
         {HiddenMeeting{"b"}, HiddenMeeting{"a"}, HiddenMeeting{"b"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(listAnswering(c.body), c.expected) << c.name;
    }
    // Plain `auto` copies the request, so it does not depend on how long the list returned by
    // `requests()` lives. The last request stands for them all, as each case sends the same one.
    const auto sent = paired.server.requests().back();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.target, kHiddenListPath);
    EXPECT_EQ(sent.body, "");
}

// The leniency towards single elements ends at the outer value: an object, a text or something
// that is not JSON is an error and not an empty list.
TEST_F(MeetingHideClientTest, AHiddenListBodyThatIsNotAListIsMalformed) {
    for (const std::string body : {"{}", R"("x")", "not json"}) {
        EXPECT_EQ(failureOf([&] { listAnswering(body); }),
                  MeetingHideError::refused(HideKind::malformedResponse))
            << body;
    }
}

TEST_F(MeetingHideClientTest, AnAnswerNestedTooDeepIsMalformed) {
    const auto malformed = MeetingHideError::refused(HideKind::malformedResponse);
    // Both loops start from content that reads well in the tests above, so the nesting is what
    // gets the answer refused.
    for (const auto& c : testing::tooDeepVersionsOf(R"({"meetingId":"srv-1"})")) {
        EXPECT_EQ(failureOf([&] { hideAnswering(c.text); }), malformed) << "receipt: " << c.name;
    }
    for (const auto& c : testing::tooDeepVersionsOf("[" + kHiddenElement + "]")) {
        EXPECT_EQ(failureOf([&] { listAnswering(c.text); }), malformed) << "list: " << c.name;
    }
}

// Goes through real HTTP, so it covers both the reading of status, code and headers by the API
// client and the translation that follows.
TEST_F(MeetingHideClientTest, ServerRefusalsArriveTranslated) {
    struct Case {
        const char* name;
        LoopbackAnswer answer;
        MeetingHideError expected;
    };
    // A short name for the static function, which keeps the table rows readable.
    const auto refused = MeetingHideError::refused;
    // The status alone is not enough for a named refusal: a 400 or 404 without a code, or a 409
    // with a code of its own, stays a plain server error with its status. A 429 needs no code, and
    // its Retry-After of "30" arrives as the number 30.
    const Case cases[] = {
        {"invalid params", LoopbackAnswer::json(400, R"({"error":"invalid_params"})"),
         refused(HideKind::invalidParams)},
        {"a bad request without a code", LoopbackAnswer::withStatus(400), MeetingHideError::server(400)},
        {"a read-only seat", LoopbackAnswer::json(403, R"({"error":"read_only_seat"})"),
         refused(HideKind::readOnlySeat)},
        {"meeting not found", LoopbackAnswer::json(404, R"({"error":"meeting_not_found"})"),
         refused(HideKind::meetingNotFound)},
        {"not found without a code", LoopbackAnswer::withStatus(404), MeetingHideError::server(404)},
        {"a rate limit with Retry-After", LoopbackAnswer::json(429, "{}").withHeader("Retry-After", "30"),
         MeetingHideError::rateLimited(30)},
        {"a rate limit without Retry-After", LoopbackAnswer::json(429, "{}"),
         MeetingHideError::rateLimited(std::nullopt)},
        {"a conflict", LoopbackAnswer::json(409, R"({"error":"already_hidden"})"),
         MeetingHideError::server(409)},
    };
    for (const auto& c : cases) {
        answer("POST", kHideM1Path, c.answer);
        EXPECT_EQ(failureOf([&] { client.hide("m1"); }), c.expected) << c.name;
    }
}

TEST_F(MeetingHideClientTest, AServerFailureIsSentOnceAndComesBackAsTransportUnavailable) {
    struct Case {
        const char* name;
        LoopbackAnswer answer;
    };
    const Case cases[] = {
        {"a service outage", LoopbackAnswer::json(503, "{}")},
        {"a failed write", LoopbackAnswer::json(502, R"({"error":"write_failed"})")},
    };
    for (const auto& c : cases) {
        // A new server for each case, so that the request count at the end belongs to this case
        // alone.
        testing::PairedLoopback fresh;
        fresh.server.script("POST", kHideM1Path, c.answer);
        const auto error = failureOf([&] { MeetingHideClient(fresh.api).hide("m1"); });
        ASSERT_TRUE(error.has_value()) << c.name;
        // Even "write_failed" comes back as transport here, because the API client reports these
        // two server failures as unavailable before the code can be translated. The translation
        // table at the end maps the same code to `writeFailed` when it is given as a rejection.
        EXPECT_EQ(error->kind(), HideKind::transport) << c.name;
        // Checked with ASSERT because the next line dereferences it.
        ASSERT_TRUE(error->transportError().has_value()) << c.name;
        EXPECT_EQ(error->transportError()->kind(), APIError::Kind::unavailable) << c.name;
        // One request means the hide was not repeated after the failure.
        EXPECT_EQ(fresh.server.requestCount("POST", kHideM1Path), 1U) << c.name;
    }
}

TEST_F(MeetingHideClientTest, AForbiddenAnswerThatOutlivesTheTokenRefreshEndsAsRepairRequired) {
    // Answers every hide with 403, so the attempt after the refresh is refused just like the first
    // one.
    answer("POST", kHideM1Path, LoopbackAnswer::json(403, R"({"error":"forbidden"})"));
    // The refresh itself succeeds and hands out new tokens; the call must fail although the
    // renewal worked.
    paired.server.script("POST", "/auth/v1/token",
                         LoopbackAnswer::json(200, R"({"access_token":"at-2","refresh_token":"rt-2"})"));
    const auto error = failureOf([&] { client.hide("m1"); });
    ASSERT_TRUE(error.has_value());
    // The caller sees a transport error that carries `repairRequired`, not the `forbidden` kind
    // that the translation gives a plain 403 "forbidden" rejection.
    EXPECT_EQ(error->kind(), HideKind::transport);
    ASSERT_TRUE(error->transportError().has_value());
    EXPECT_EQ(error->transportError()->kind(), APIError::Kind::repairRequired);
    // A single refresh shows that the second 403 does not start another round.
    EXPECT_EQ(paired.server.requestCount("POST", "/auth/v1/token"), 1U);
}

TEST_F(MeetingHideClientTest, AStopWhileTheAnswerIsHeldEndsTheCallWithCancellation) {
    // The answer would be a valid receipt, so only the stop can make this call fail.
    paired.server.script("POST", kHideM1Path,
                         LoopbackAnswer::json(200, R"({"meetingId":"srv-1"})").heldUntilReleased());
    // Declared before the future, whose destructor waits for the thread, so the source outlives
    // the call that uses it.
    std::stop_source stop;
    // `std::launch::async` is needed: a deferred call would start only at `get()`, and the wait
    // for the held request would never see it.
    auto hiding = std::async(std::launch::async, [&] { return client.hide("m1", stop.get_token()); });
    // Makes sure the request has reached the server, so that the stop comes during the wait for
    // the answer and not before sending.
    ASSERT_TRUE(paired.server.waitForHeld(1));
    stop.request_stop();
    // `get()` rethrows here what the call threw on its own thread.
    EXPECT_THROW(hiding.get(), CancellationError);
    // Released only after the call has ended, so the answer cannot have been what ended it.
    paired.server.releaseHeld();
    EXPECT_EQ(paired.server.requestCount("POST", kHideM1Path), 1U);
}

// Calls the static translation directly, which also reaches errors the tests over HTTP do not
// produce, such as a 502 that arrives as a rejection.
TEST(MeetingHideTranslation, EveryAPIErrorMapsByStatusAndCode) {
    struct Case {
        const char* name;
        APIError error;
        MeetingHideError expected;
    };
    // Leaves the retry delay empty; the rate-limit row builds its error itself because it needs
    // one.
    const auto rejected = [](int status, std::optional<std::string> code) {
        return APIError::rejected(status, std::move(code), std::nullopt);
    };
    const auto refused = MeetingHideError::refused;
    const auto illegal = APIError::illegalTransition(PairingState::unpaired, PairingState::refreshing);
    // Rows come in pairs around each rule: a code counts only under its own status and in its
    // exact spelling, so "meeting_not_found" under 409 and "Meeting_Not_Found" under 404 both fall
    // back to the bare status. Errors that carry no server status are wrapped whole as transport.
    const Case cases[] = {
        {"invalid params", APIError::badRequest("invalid_params"), refused(HideKind::invalidParams)},
        {"another bad request", APIError::badRequest("bad request"), MeetingHideError::server(400)},
        {"forbidden", rejected(403, "forbidden"), refused(HideKind::forbidden)},
        {"another forbidden code", rejected(403, "nope"), MeetingHideError::server(403)},
        {"read-only seat", rejected(403, "read_only_seat"), refused(HideKind::readOnlySeat)},
        {"meeting not found", rejected(404, "meeting_not_found"), refused(HideKind::meetingNotFound)},
        {"a code compared exactly", rejected(404, "Meeting_Not_Found"), MeetingHideError::server(404)},
        {"a code under another status", rejected(409, "meeting_not_found"), MeetingHideError::server(409)},
        {"rate limited whatever the code", APIError::rejected(429, "slow_down", 12.5),
         MeetingHideError::rateLimited(12.5)},
        {"write failed", rejected(502, "write_failed"), refused(HideKind::writeFailed)},
        {"read failed", rejected(502, "read_failed"), refused(HideKind::readFailed)},
        {"a bad gateway without a code", rejected(502, std::nullopt), MeetingHideError::server(502)},
        {"repair required", APIError::repairRequired(),
         MeetingHideError::transport(APIError::repairRequired())},
        {"unavailable", APIError::unavailable("down"),
         MeetingHideError::transport(APIError::unavailable("down"))},
        {"an illegal transition", illegal, MeetingHideError::transport(illegal)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MeetingHideClient::translate(c.error), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace ruzovired
