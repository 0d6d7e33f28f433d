// The calendar selections client end to end: real HTTP to a loopback workspace server through the
// API client; its translation of the API client's errors row by row.
#include "calendars/CalendarSelectionsClient.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "auth/APIError.h"
#include "servers/PairedLoopback.h"
#include "support/StrictJson.h"

namespace ruzovired {

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// CalendarSelectionsError. Inside the anonymous namespace below it would not be found, and a
// failing EXPECT_EQ would not print the error's text.
void PrintTo(const CalendarSelectionsError& error, std::ostream* out) {
    *out << error.what();
}

namespace {

using Kind = CalendarSelectionsError::Kind;
using testing::LoopbackAnswer;

// The list is read from this path; the other routes in these tests append an id, "reset" or
// "visibility-impact" to it.
constexpr const char* kCalendarsPath = "/api/ruzovired/calendars";
const std::string kWorkCalendar =
    R"({"id":"c1","name":"Work","color":"#fff","accessRole":"owner","primary":true,"selected":true,)"
    R"("visible_to_team":false,"selectable":true})";
// The same calendar as kWorkCalendar, as a value. The two must change together, because most cases
// serve the JSON and expect this. The single false is visible_to_team.
const CalendarSelection kWork{"c1", "Work", "#fff", "owner", true, true, false, true};

// GoogleTest's namespace is written with the leading colons because plain testing inside ruzovired
// means the project's own helper namespace.
class CalendarSelectionsClientTest : public ::testing::Test {
  protected:
    // A later answer for the same method and path has to replace the earlier one: the table tests
    // call this once per case on a single path.
    void answer(const std::string& method, const std::string& path, const LoopbackAnswer& answer) {
        paired.answerAlways(method, path, answer);
    }
    // Serves the body with status 200, so whatever the call returns or throws comes from reading
    // the body and not from the status.
    std::vector<CalendarSelection> listAnswering(const std::string& body) {
        answer("GET", kCalendarsPath, LoopbackAnswer::json(200, body));
        return client.list();
    }
    // The error of a call that must fail.
    static std::optional<CalendarSelectionsError> failureOf(const std::function<void()>& call) {
        // The result is an optional, and an empty optional never equals an error. A call that
        // returns normally therefore fails an EXPECT_EQ against the expected error.
        return testing::failureOf<CalendarSelectionsError>(call);
    }

    testing::PairedLoopback paired;
    // Built from paired.api, so it must be declared after paired. Members are destroyed in reverse
    // order, which also keeps the loopback pair alive for as long as the client.
    CalendarSelectionsClient client{paired.api};
};

// One unreadable element costs only itself: it is skipped and the others keep their places. An
// element lacking selectable is skipped, whereas a colour of the wrong type merely leaves the
// colour empty. For [{},5,{"id":"x"}] nothing is left, and the result is an empty list rather than
// an error.
TEST_F(CalendarSelectionsClientTest, AListKeepsTheCalendarsThatReadInTheServersOrder) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<CalendarSelection> expected;
    };
    // Has its own id so that the expected list {colourless, kWork} also shows the order: c2 is
    // served first and must come out first.
    auto colourless = kWork;
    colourless.id = "c2";
    colourless.color.reset();
    const std::string numericColour =
        R"({"id":"c2","name":"Work","color":5,"accessRole":"owner","primary":true,"selected":true,)"
        R"("visible_to_team":false,"selectable":true})";
    const Case cases[] = {
        {"one calendar without selectable is left out",
         "[" + kWorkCalendar +
             R"(,{"id":"c3","name":"Home","accessRole":"reader","primary":false,)"
             R"("selected":false,"visible_to_team":false}])",
         {kWork}},
        {"a colour that is a number is no colour",
         "[" + numericColour + "," + kWorkCalendar + "]",
         {colourless, kWork}},
        {"every element broken gives none", R"([{},5,{"id":"x"}])", {}},
        {"an empty list", "[]", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(listAnswering(c.body), c.expected) << c.name;
    }
}

// Leniency ends at the outer value. Broken elements inside a list are skipped, but a body that is
// an object or does not parse as JSON fails the whole call, even when the object holds an empty
// list under a key.
TEST_F(CalendarSelectionsClientTest, AListBodyThatIsNotAListIsMalformed) {
    for (const std::string body : {R"({"calendars":[]})", "not json"}) {
        EXPECT_EQ(failureOf([&] { listAnswering(body); }),
                  CalendarSelectionsError::refused(Kind::malformedResponse))
            << body;
    }
}

// A flag without a value is left out of the body, which keeps "do not change" apart from false.
// The result is read from the answer and not from the arguments: the last case sends
// visible_to_team true, and still kWork comes back with false, because that is what the server
// replied.
TEST_F(CalendarSelectionsClientTest, UpdatePutsOnlyTheGivenFlagsAndReturnsTheServersCalendar) {
    struct Case {
        const char* name;
        std::optional<bool> selected;
        std::optional<bool> visibleToTeam;
        std::string expectedBody;
    };
    // The bodies are compared as text, so the key order counts as well: selected comes before
    // visible_to_team. With neither flag the request still goes out, with an empty object.
    const Case cases[] = {
        {"neither flag", std::nullopt, std::nullopt, "{}"},
        {"both flags", true, false, R"({"selected":true,"visible_to_team":false})"},
        {"sharing only", std::nullopt, true, R"({"visible_to_team":true})"},
    };
    answer("PUT", "/api/ruzovired/calendars/c1", LoopbackAnswer::json(200, kWorkCalendar));
    for (const auto& c : cases) {
        EXPECT_EQ(client.update("c1", c.selected, c.visibleToTeam), kWork) << c.name;
        // The server keeps the requests of earlier cases too; the last one belongs to the current
        // case.
        const auto sent = paired.server.requests().back();
        EXPECT_EQ(sent.method, "PUT") << c.name;
        EXPECT_EQ(sent.body, c.expectedBody) << c.name;
        EXPECT_EQ(sent.header("Content-Type"), "application/json") << c.name;
    }
}

// A single calendar has nothing to fall back on. What would be skipped as an element of a list
// makes the whole update fail here.
TEST_F(CalendarSelectionsClientTest, AnUpdateAnswerThatIsNotACalendarIsMalformed) {
    answer("PUT", "/api/ruzovired/calendars/c1", LoopbackAnswer::json(200, "[]"));
    EXPECT_EQ(failureOf([&] { client.update("c1", true, std::nullopt); }),
              CalendarSelectionsError::refused(Kind::malformedResponse));
}

// An id must stay one path segment. Sent raw, "a/b" would become two segments, and
// calendars/../visibility-impact would shrink to /api/ruzovired/visibility-impact once dot
// segments are removed. Usual percent-encoding leaves dots alone, so the ".." case checks that
// they are encoded as well.
TEST_F(CalendarSelectionsClientTest, CalendarIdsReachThePathOnlyPercentEncoded) {
    // The routes are registered in their encoded form, because the server matches and records the
    // target without decoding it.
    answer("PUT", "/api/ruzovired/calendars/a%2Fb", LoopbackAnswer::json(200, kWorkCalendar));
    answer("GET", "/api/ruzovired/calendars/%2E%2E/visibility-impact",
           LoopbackAnswer::json(200, R"({"upcoming":1})"));

    client.update("a/b", true, std::nullopt);
    client.visibilityImpact("..");

    const auto requests = paired.server.requests();
    // Must be an ASSERT: the next lines index into the list and would read past its end if a
    // request were lacking.
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[0].target, "/api/ruzovired/calendars/a%2Fb");
    EXPECT_EQ(requests[1].target, "/api/ruzovired/calendars/%2E%2E/visibility-impact");
}

// Reset answers with the calendars as they are afterwards, in the same shape as list(), so the
// caller needs no second request.
TEST_F(CalendarSelectionsClientTest, ResetPostsAndReadsTheNewList) {
    answer("POST", "/api/ruzovired/calendars/reset", LoopbackAnswer::json(200, "[" + kWorkCalendar + "]"));
    EXPECT_EQ(client.reset(), std::vector<CalendarSelection>{kWork});
    EXPECT_EQ(paired.onlyRequest().method, "POST");
}

// Either count may be absent, but not both. {"upcoming":3} gives 3 and no meetings.
// {"upcoming":"3","meetings":"1"} is malformed, since text is not converted to a number and so
// neither count is there.
TEST_F(CalendarSelectionsClientTest, AnImpactNeedsAtLeastOneWholeCount) {
    struct Case {
        const char* name;
        std::string body;
        // No value means that the call must fail as malformed; the loop below picks its check by
        // this.
        std::optional<CalendarVisibilityImpact> expected;
    };
    const Case cases[] = {
        {"only upcoming", R"({"upcoming":3})", CalendarVisibilityImpact{3, std::nullopt}},
        {"both counts", R"({"upcoming":3,"meetings":12})", CalendarVisibilityImpact{3, 12}},
        {"an empty object", "{}", std::nullopt},
        {"counts written as text", R"({"upcoming":"3","meetings":"1"})", std::nullopt},
        {"a list", "[3]", std::nullopt},
    };
    const std::string path = "/api/ruzovired/calendars/c1/visibility-impact";
    for (const auto& c : cases) {
        answer("GET", path, LoopbackAnswer::json(200, c.body));
        if (c.expected) {
            EXPECT_EQ(client.visibilityImpact("c1"), *c.expected) << c.name;
        } else {
            EXPECT_EQ(failureOf([&] { client.visibilityImpact("c1"); }),
                      CalendarSelectionsError::refused(Kind::malformedResponse))
                << c.name;
        }
    }
}

// Over real HTTP a refusal needs both the status and the code to fit. read_only_seat under 403
// becomes its own kind, but under 409 it is only server(409). A bare 404 stays server(404) and is
// not taken for a missing calendar. A 429 needs no code, and its Retry-After of "30" arrives as
// the number 30.
TEST_F(CalendarSelectionsClientTest, ServerRefusalsArriveTranslated) {
    struct Case {
        const char* name;
        LoopbackAnswer answer;
        CalendarSelectionsError expected;
    };
    const Case cases[] = {
        {"no calendar connection", LoopbackAnswer::json(409, R"({"error":"no_calendar_connection"})"),
         CalendarSelectionsError::refused(Kind::noCalendarConnection)},
        {"a code under another status", LoopbackAnswer::json(409, R"({"error":"read_only_seat"})"),
         CalendarSelectionsError::server(409)},
        {"a read-only seat", LoopbackAnswer::json(403, R"({"error":"read_only_seat"})"),
         CalendarSelectionsError::refused(Kind::readOnlySeat)},
        {"not found without a code", LoopbackAnswer::withStatus(404), CalendarSelectionsError::server(404)},
        {"a rate limit without Retry-After", LoopbackAnswer::json(429, "{}"),
         CalendarSelectionsError::rateLimited(std::nullopt)},
        {"a rate limit with Retry-After", LoopbackAnswer::json(429, "{}").withHeader("Retry-After", "30"),
         CalendarSelectionsError::rateLimited(30)},
        {"invalid JSON", LoopbackAnswer::json(400, R"({"error":"invalid_json"})"),
         CalendarSelectionsError::refused(Kind::invalidJSON)},
        {"a bad request without a body", LoopbackAnswer::withStatus(400),
         CalendarSelectionsError::server(400)},
    };
    for (const auto& c : cases) {
        answer("GET", kCalendarsPath, c.answer);
        EXPECT_EQ(failureOf([&] { client.list(); }), c.expected) << c.name;
    }
}

// The 503 does not become server(503): the API client reports it as unavailable, and the
// translation wraps that whole error as transport. The count at the end shows that list() did not
// send the request again.
TEST_F(CalendarSelectionsClientTest, AServerFailureIsTriedOnceAndComesBackAsTransport) {
    answer("GET", kCalendarsPath, LoopbackAnswer::json(503, "{}"));
    const auto error = failureOf([&] { client.list(); });
    // Must be an ASSERT, because the error is dereferenced right after it; the same goes for the
    // transport error below.
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), Kind::transport);
    ASSERT_TRUE(error->transportError().has_value());
    EXPECT_EQ(error->transportError()->kind(), APIError::Kind::unavailable);
    EXPECT_EQ(paired.server.requestCount("GET", kCalendarsPath), 1U);
}

// Calls translate directly, which reaches codes the HTTP cases leave out. The rows follow four
// rules: a known code under its own status gives a kind, a 429 gives a rate limit whatever its
// code, any other rejection listed keeps just its status, and an error that is no rejection is
// carried along whole as transport.
TEST(CalendarSelectionsTranslation, EveryAPIErrorMapsByStatusAndCode) {
    struct Case {
        const char* name;
        APIError error;
        CalendarSelectionsError expected;
    };
    // Passes no retry delay, the third argument. The rate limit row needs one, 12.5, and therefore
    // calls the factory itself.
    const auto rejected = [](int status, std::optional<std::string> code) {
        return APIError::rejected(status, std::move(code), std::nullopt);
    };
    // A pointer to the static factory, to keep the rows short. The type can be deduced only while
    // refused has a single overload.
    const auto refused = CalendarSelectionsError::refused;
    // badRequest carries no status of its own here and counts as 400, so unknown text in it ends
    // as server(400). Codes are matched with their case: "No_Calendar_Connection" under 409 gives
    // server(409), not the connection kind.
    const Case cases[] = {
        {"invalid params", APIError::badRequest("invalid_params"), refused(Kind::invalidParams)},
        {"invalid JSON", APIError::badRequest("invalid_json"), refused(Kind::invalidJSON)},
        {"another bad request", APIError::badRequest("bad request"), CalendarSelectionsError::server(400)},
        {"unauthorized", rejected(401, "unauthorized"), refused(Kind::unauthorized)},
        {"forbidden", rejected(403, "forbidden"), refused(Kind::forbidden)},
        {"read-only seat", rejected(403, "read_only_seat"), refused(Kind::readOnlySeat)},
        {"calendar not found", rejected(404, "calendar_not_found"), refused(Kind::calendarNotFound)},
        {"no connection", rejected(409, "no_calendar_connection"), refused(Kind::noCalendarConnection)},
        {"auth expired", rejected(409, "calendar_auth_expired"), refused(Kind::calendarAuthExpired)},
        {"not selectable", rejected(422, "calendar_not_selectable"), refused(Kind::calendarNotSelectable)},
        {"rate limited", APIError::rejected(429, "slow_down", 12.5),
         CalendarSelectionsError::rateLimited(12.5)},
        {"list failed", rejected(502, "calendar_list_failed"), refused(Kind::calendarListFailed)},
        {"read failed", rejected(502, "read_failed"), refused(Kind::readFailed)},
        {"write failed", rejected(502, "write_failed"), refused(Kind::writeFailed)},
        {"no code", rejected(422, std::nullopt), CalendarSelectionsError::server(422)},
        {"a code compared exactly", rejected(409, "No_Calendar_Connection"),
         CalendarSelectionsError::server(409)},
        {"a code under another status", rejected(404, "forbidden"), CalendarSelectionsError::server(404)},
        {"repair required", APIError::repairRequired(),
         CalendarSelectionsError::transport(APIError::repairRequired())},
        {"unavailable", APIError::unavailable("down"),
         CalendarSelectionsError::transport(APIError::unavailable("down"))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CalendarSelectionsClient::translate(c.error), c.expected) << c.name;
    }
}

// The written order differs from that of kWorkCalendar: selectable comes before visible_to_team.
// Reading takes both orders. A missing colour leaves out the key instead of writing null.
TEST(CalendarSelectionJson, WritesItsKeysInOrderAndTheColourOnlyWhenPresent) {
    struct Case {
        const char* name;
        CalendarSelection calendar;
        std::string expected;
    };
    auto colourless = kWork;
    colourless.color.reset();
    const Case cases[] = {
        {"with a colour", kWork,
         R"({"id":"c1","name":"Work","color":"#fff","accessRole":"owner","primary":true,"selected":true,)"
         R"("selectable":true,"visible_to_team":false})"},
        {"without a colour", colourless,
         R"({"id":"c1","name":"Work","accessRole":"owner","primary":true,"selected":true,)"
         R"("selectable":true,"visible_to_team":false})"},
    };
    for (const auto& c : cases) {
        // ordered_json keeps the keys in the order they were inserted. The plain json type sorts
        // them, which would hide the order this test compares.
        nlohmann::ordered_json json;
        strictjson::ObjectWriter out(json);
        c.calendar.encode(out);
        EXPECT_EQ(strictjson::serialize(json), c.expected) << c.name;
        // Reads the expected text and not the output just written, so decoding is checked against
        // a fixed input even if encoding goes wrong.
        EXPECT_EQ(CalendarSelection::decode(nlohmann::json::parse(c.expected)), c.calendar) << c.name;
    }
}

}  // namespace
}  // namespace ruzovired
