// The deals client end to end: real HTTP to a loopback workspace server through the API client.
#include "meetings/clients/RuzoviredDealsClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "consent/AdhocMeetingError.h"
#include "meetings/MeetingTimestamp.h"
#include "servers/PairedLoopback.h"

namespace ruzovired {
namespace {

using testing::LoopbackAnswer;

constexpr const char* kDealsPath = "/api/ruzovired/deals";
constexpr const char* kDealId = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
// Upper case, where kDealId is lower case, so the listing test needs both spellings to pass the
// uuid check.
constexpr const char* kOtherDealId = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

class RuzoviredDealsClientTest : public ::testing::Test {
  protected:
    // Sets the answer before calling list, since the request is made inside that call. Errors from
    // list pass straight through, which failureAnswering depends on.
    std::vector<RuzoviredDeal> listAnswering(const LoopbackAnswer& answer) {
        paired.server.respond("GET", kDealsPath,
                              [answer](const testing::RecordedRequest&) { return answer; });
        return client.list();
    }
    // The error of a list that must fail.
    AdhocMeetingError failureAnswering(const LoopbackAnswer& answer) {
        // Only AdhocMeetingError is caught. An exception of another type escapes and fails the
        // test instead of being taken for the expected error.
        try {
            listAnswering(answer);
        } catch (const AdhocMeetingError& error) {
            return error;
        }
        // Reached only if list returned normally. The failure is recorded here, and the error
        // below merely gives the function a value to return; its text matches no expected message.
        ADD_FAILURE() << "the list did not fail";
        return AdhocMeetingError::malformedResponse("no failure");
    }

    testing::PairedLoopback paired;
    RuzoviredDealsClient client{paired.api};
};

// Joins JSON text without escaping, so id and name must already be valid between JSON quotes, and
// more must begin with its own comma. For example, row("x", " ") gives {"id":"x","name":" "}.
std::string row(const std::string& id, const std::string& name, const std::string& more = "") {
    return R"({"id":")" + id + R"(","name":")" + name + "\"" + more + "}";
}

TEST_F(RuzoviredDealsClientTest, ListsTheDealsInOrderWithTheirTextsAsSent) {
    const auto deals = listAnswering(LoopbackAnswer::json(
        200, R"({"deals":[)" +
                 row(kDealId, " Acme ", R"(,"accountName":"Acme Inc","updatedAt":"2026-01-05T08:00:00Z")") +
                 "," + row(kOtherDealId, "Beta", R"(,"accountName":7,"updatedAt":"soon","extra":1)") + "]}"));

    // In the second row the accountName 7 and the updatedAt "soon" become absent and the unknown
    // key is ignored, so a bad optional field does not refuse a row. The spaces around Acme must
    // survive: the blank check on names does not trim what is returned.
    const std::vector<RuzoviredDeal> expected{
        {kDealId, " Acme ", "Acme Inc", MeetingTimestamp::parse("2026-01-05T08:00:00Z")},
        {kOtherDealId, "Beta", std::nullopt, std::nullopt},
    };
    EXPECT_EQ(deals, expected);
    const auto request = paired.onlyRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, kDealsPath);
    EXPECT_EQ(request.body, "");
}

TEST_F(RuzoviredDealsClientTest, AnEmptyListIsNoDeals) {
    // An empty array is a valid answer, unlike a missing or null deals key, which the next test
    // expects to be refused.
    EXPECT_TRUE(listAnswering(LoopbackAnswer::json(200, R"({"deals":[]})")).empty());
}

TEST_F(RuzoviredDealsClientTest, ABadBodyOrOneBadRowRefusesTheWholeList) {
    struct Case {
        const char* name;
        std::string body;
        std::string message;
    };
    // Placed ahead of bad rows to show that rows already read are discarded when a later one
    // fails, instead of being returned as a partial list.
    const std::string good = row(kDealId, "Acme");
    // A wrong shape, including one element that is not an object, gives the single message about
    // missing deals. In object rows the id is judged before the name, so the last case, with both
    // wrong, reports the id. The line-break case writes doubled backslashes so that JSON receives
    // the escapes \n and \t; raw control characters would make the body invalid JSON and test a
    // different path.
    const Case cases[] = {
        {"an object without deals", "{}", "deals: missing deals"},
        {"null deals", R"({"deals":null})", "deals: missing deals"},
        {"deals as an object", R"({"deals":{}})", "deals: missing deals"},
        {"a row that is not an object", R"({"deals":[)" + good + ",5]}", "deals: missing deals"},
        {"a body that is not JSON", "deals", "deals: missing deals"},
        {"a third row without an id", R"({"deals":[)" + good + "," + good + R"(,{"name":"C"}]})",
         "deals: a row's id is not a uuid"},
        {"an empty row", R"({"deals":[{}]})", "deals: a row's id is not a uuid"},
        {"an id that is not a uuid", R"({"deals":[)" + row("deal-1", "Acme") + "]}",
         "deals: a row's id is not a uuid"},
        {"a blank name", R"({"deals":[)" + row(kDealId, "   ") + "]}", "deals: a row has a blank name"},
        {"a name of line breaks", R"({"deals":[)" + row(kDealId, "\\n\\t") + "]}",
         "deals: a row has a blank name"},
        {"a name that is a number", R"({"deals":[{"id":")" + std::string(kDealId) + R"(","name":5}]})",
         "deals: a row has a blank name"},
        {"a bad id and a blank name", R"({"deals":[)" + row("x", " ") + "]}",
         "deals: a row's id is not a uuid"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureAnswering(LoopbackAnswer::json(200, c.body)),
                  AdhocMeetingError::malformedResponse(c.message))
            << c.name;
    }
}

TEST_F(RuzoviredDealsClientTest, RefusalsAreTranslatedAsTheAdhocMeetingClientDoes) {
    struct Case {
        const char* name;
        LoopbackAnswer answer;
        AdhocMeetingError expected;
    };
    // The two 403 answers differ only in their error text, so the client has to read the body as
    // well as the status. The 429 body is an empty object, so its 30 can come only from the
    // Retry-After header. The 404 and 400 keep both their status and the server's text.
    const Case cases[] = {
        {"a read-only seat", LoopbackAnswer::json(403, R"({"error":"read_only_seat"})"),
         AdhocMeetingError::readOnlySeat()},
        {"recording disabled", LoopbackAnswer::json(403, R"({"error":"recording_disabled"})"),
         AdhocMeetingError::recordingDisabled()},
        {"a rate limit", LoopbackAnswer::json(429, "{}").withHeader("Retry-After", "30"),
         AdhocMeetingError::rateLimited(30)},
        {"a missing resource", LoopbackAnswer::json(404, R"({"error":"nope"})"),
         AdhocMeetingError::rejected(404, "nope")},
        {"a bad request", LoopbackAnswer::json(400, R"({"error":"invalid"})"),
         AdhocMeetingError::rejected(400, "invalid")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureAnswering(c.answer), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace ruzovired
