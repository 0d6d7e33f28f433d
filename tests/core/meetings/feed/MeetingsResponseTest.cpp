// The feed's rows and envelope, decoded from JSON text as the server sends it.
#include "meetings/feed/MeetingsResponse.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "support/StrictJson.h"

namespace ruzovired {
namespace {

using namespace std::chrono;
using Instant = RuzoviredMeeting::Instant;

// Builds an instant in UTC, so feedUtc(2026, 1, 5, 8) is 08:00Z whatever the time zone of the
// machine.
Instant feedUtc(int y, unsigned mo, unsigned d, int h, int mi = 0) {
    return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi);
}

// The one row of `{"meetings":[{"externalId":"x", <fields>}]}`.
RuzoviredMeeting rowWith(const std::string& fields) {
    // The comma is added only when there are fields, because JSON allows none before the closing
    // brace.
    const auto body = nlohmann::json::parse(R"({"meetings":[{"externalId":"x")" +
                                            (fields.empty() ? "" : "," + fields) + "}]}");
    return MeetingsResponse::decode(body).meetings.at(0);
}

// Only a DecodingError counts as a refusal. Text that is not JSON at all makes nlohmann throw its
// own type, which escapes and fails the test, so a mistyped case cannot pass as a decoding
// failure.
bool responseFails(const std::string& text) {
    try {
        MeetingsResponse::decode(nlohmann::json::parse(text));
        return false;
    } catch (const strictjson::DecodingError&) {
        return true;
    }
}

TEST(MeetingFeedRow, ARowOfOnlyAnIdHasEveryOptionalAbsentAndNeutralCounts) {
    const auto meeting = rowWith("");
    EXPECT_EQ(meeting, RuzoviredMeeting{.externalId = "x"});
    // The comparison above would hold whatever the struct's defaults were, so the defaults
    // themselves are pinned here.
    EXPECT_TRUE(meeting.whispers.empty());
    EXPECT_EQ(meeting.openItemCount, 0);
    EXPECT_FALSE(meeting.isInternal);
    EXPECT_EQ(meeting.attendees, std::nullopt);
}

TEST(MeetingFeedRow, LenientFieldsFallBackWithoutFailingTheRow) {
    struct Case {
        const char* name;
        std::string fields;
        // Turns the row of only an id into the expected one. A case that uses none therefore says
        // that the field fell back to its default.
        std::function<void(RuzoviredMeeting&)> expect;
    };
    const auto none = [](RuzoviredMeeting&) {};
    // A count must be a whole number of zero or more: 2.5 becomes 0, not 2. A bad isInternal
    // becomes false, but a bad lastTimeFirstMeeting becomes absent, since there false is an answer
    // of its own. For startsAt, text that is no full timestamp is merely absent, while a value
    // that is not text fails the response, as the next test shows. The calendar is read only under
    // its snake-case key, unlike the camel-case fields around it.
    const Case cases[] = {
        {"a negative item count is zero", R"("openItemCount":-3)", none},
        {"an item count written as text is zero", R"("openItemCount":"5")", none},
        {"a null item count is zero", R"("openItemCount":null)", none},
        {"an item count with a fraction is zero", R"("openItemCount":2.5)", none},
        {"a whole item count is kept", R"("openItemCount":7)", [](auto& m) { m.openItemCount = 7; }},
        {"internal written as text is false", R"("isInternal":"true")", none},
        {"internal true is kept", R"("isInternal":true)", [](auto& m) { m.isInternal = true; }},
        {"a first-meeting flag written as text is absent", R"("lastTimeFirstMeeting":"yes")", none},
        {"a first-meeting flag false is kept", R"("lastTimeFirstMeeting":false)",
         [](auto& m) { m.lastTimeFirstMeeting = false; }},
        {"a capitalised visibility is absent", R"("visibility":"Org")", none},
        {"an unknown visibility is absent", R"("visibility":"team")", none},
        {"owner visibility is read", R"("visibility":"owner")",
         [](auto& m) { m.visibility = MeetingVisibility::owner; }},
        {"a calendar without a name is absent", R"("source_calendar":{"id":"c"})", none},
        {"a calendar under the camel-case key is ignored", R"("sourceCalendar":{"id":"c","name":"Work"})",
         none},
        {"a calendar with a colour that is not text has no colour",
         R"("source_calendar":{"id":"c","name":"Work","color":5})",
         [](auto& m) {
             // A bad colour costs only the colour, whereas a missing name drops the whole
             // calendar.
             m.sourceCalendar = RuzoviredMeeting::SourceCalendar{"c", "Work", std::nullopt};
         }},
        {"a whole calendar is read", R"("source_calendar":{"id":"c","name":"Work","color":"#fff"})",
         [](auto& m) {
             m.sourceCalendar = RuzoviredMeeting::SourceCalendar{"c", "Work", "#fff"};
         }},
        {"a start without a time is absent", R"("startsAt":"2026-01-05")", none},
        {"an empty start is absent", R"("startsAt":"")", none},
        {"a start with an offset is read in UTC", R"("startsAt":"2026-01-05T10:00:00+02:00")",
         [](auto& m) { m.startsAt = feedUtc(2026, 1, 5, 8); }},
        {"an end with a fraction keeps its milliseconds", R"("endsAt":"2026-01-05T10:00:00.250Z")",
         [](auto& m) { m.endsAt = feedUtc(2026, 1, 5, 10) + milliseconds(250); }},
        {"whispers that are not a list are empty", R"("whispers":{"kind":"deal_risk"})", none},
        {"a join link that is not text is absent", R"("conferencingUrl":5)", none},
        {"texts are kept as sent", R"("joinProvider":" zoom ","companyName":"")",
         [](auto& m) {
             // Nothing is trimmed, and an empty text stays present instead of turning into an
             // absent value.
             m.joinProvider = " zoom ";
             m.companyName = "";
         }},
        {"an empty attendee list is kept apart from none", R"("attendees":[])",
         [](auto& m) { m.attendees.emplace(); }},
        {"an attendee with a null name has none", R"("attendees":[{"email":"a@x.io","name":null}])",
         [](auto& m) {
             // A null name is the same as no name, but a name of another type, such as 1, fails
             // the whole response.
             m.attendees = {{"a@x.io", std::nullopt}};
         }},
    };
    for (const auto& c : cases) {
        RuzoviredMeeting expected{.externalId = "x"};
        c.expect(expected);
        // Whole rows are compared, so a bad value that disturbed some other field would fail too.
        EXPECT_EQ(rowWith(c.fields), expected) << c.name;
    }
}

TEST(MeetingFeedRow, AMalformedStrictFieldFailsTheWholeResponse) {
    struct Case {
        const char* name;
        std::string row;
    };
    // Strict fields fail on a wrong type. The sharpest contrast is startsAt: the empty text is
    // tolerated as absent, but the number 0 throws. Attendees are strict down to each entry,
    // unlike whispers, where even a value that is not a list only gives an empty one.
    const Case cases[] = {
        {"a start that is a number", R"({"externalId":"x","startsAt":0})"},
        {"an end that is a boolean", R"({"externalId":"x","endsAt":true})"},
        {"a title that is a number", R"({"externalId":"x","title":5})"},
        {"an attendee without an e-mail", R"({"externalId":"x","attendees":[{"name":"Ada"}]})"},
        {"an attendee whose name is a number",
         R"({"externalId":"x","attendees":[{"email":"a@x.io","name":1}]})"},
        {"attendees that are not a list", R"({"externalId":"x","attendees":{}})"},
        {"an attendee digest that is a number", R"({"externalId":"x","attendeeSetHash":1})"},
        {"no id", R"({"title":"Sync"})"},
        {"an id that is a number", R"({"externalId":1})"},
        {"a row that is not an object", R"("x")"},
    };
    for (const auto& c : cases) {
        // A valid row comes first, so these cases also show that a bad row is not skipped to save
        // the good ones.
        EXPECT_TRUE(responseFails(R"({"meetings":[{"externalId":"good"},)" + c.row + "]}")) << c.name;
    }
}

TEST(MeetingFeedRow, MeetingsDifferingInOneAttendeeNameAreNotEqual) {
    const auto first = rowWith(R"("attendees":[{"email":"a@x.io","name":"Ada"}])");
    const auto second = rowWith(R"("attendees":[{"email":"a@x.io","name":"Ida"}])");
    // The two rows differ only in a name inside the attendee list, so equality has to reach into
    // the nested entries. Without that, a renamed attendee would look like an unchanged meeting.
    EXPECT_NE(first, second);
}

TEST(MeetingFeedEnvelope, ReadsTheServerClockAndTheRowsInOrder) {
    const auto response = MeetingsResponse::decode(nlohmann::json::parse(
        R"({"serverNow":"2026-01-05T08:00:00.5Z","meetings":[{"externalId":"a"},{"externalId":"b"}]})"));
    // A single fraction digit means tenths of a second: .5 is 500 milliseconds, not 5.
    EXPECT_EQ(response.serverNow, feedUtc(2026, 1, 5, 8) + milliseconds(500));
    ASSERT_EQ(response.meetings.size(), 2U);
    EXPECT_EQ(response.meetings[0].externalId, "a");
    EXPECT_EQ(response.meetings[1].externalId, "b");
}

TEST(MeetingFeedEnvelope, AServerClockThatIsNotATimestampIsAbsent) {
    const auto response =
        MeetingsResponse::decode(nlohmann::json::parse(R"({"serverNow":"soon","meetings":[]})"));
    // Equal to a default response, so unreadable clock text leaves no clock and does not fail the
    // body.
    EXPECT_EQ(response, MeetingsResponse{});
}

TEST(MeetingFeedEnvelope, FailsWithoutAListOfMeetingsOrWithAServerClockThatIsNotText) {
    struct Case {
        const char* name;
        std::string body;
        bool fails;
    };
    // The meetings list is required and must be an array, though it may be empty. The server clock
    // may be missing, as in the last case, or be unreadable text, but a number there fails the
    // whole body.
    const Case cases[] = {
        {"meetings missing", R"({"serverNow":"2026-01-05T08:00:00Z"})", true},
        {"meetings null", R"({"meetings":null})", true},
        {"meetings an object", R"({"meetings":{}})", true},
        {"a server clock that is a number", R"({"serverNow":5,"meetings":[]})", true},
        {"a body that is a list", R"([])", true},
        {"an empty list", R"({"meetings":[]})", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(responseFails(c.body), c.fails) << c.name;
    }
}

}  // namespace
}  // namespace ruzovired
