// The recordings poll answer: which faults fail the whole answer and which drop one element.
#include "upload/PollSnapshot.h"

#include <gtest/gtest.h>

#include <string>

#include "meetings/MeetingTimestamp.h"
#include "support/StrictJson.h"

namespace ruzovired {
namespace {

constexpr const char* kPollUploadId = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
constexpr const char* kOtherPollUploadId = "0F6A3B60-1B7E-4C1D-9E0B-5C7F2E4D9A10";
// The base that the bad notes are cut from by text replacement, so its exact spelling matters.
// validNote() holds the same values decoded; change the two together.
const char* const kValidNote =
    R"({"meetingId":"mtg-1","readyAt":"2026-01-05T10:00:00Z","decisions":2,"followUps":1,"hasSummary":true,"url":"/n/1"})";

PollSnapshot::NotesReady validNote() {
    return {"mtg-1", *MeetingTimestamp::parse("2026-01-05T10:00:00Z"), 2, 1, true, "/n/1"};
}

// Takes the raw JSON for the value, brackets included, so a test can pass malformed elements. The
// empty reuploads list is needed, because an answer without it fails as a whole.
std::string withNotes(const std::string& notes) {
    return std::string(R"({"reuploads":[],"notes":)") + notes + "}";
}

// A null for an optional key reads the same as leaving the key out, and an unknown key is ignored,
// so the server can add fields without breaking the poll.
TEST(PollSnapshot, DecodesAnAnswerWithOnlyItsRequiredListToEmptyLists) {
    for (const char* body : {R"({"reuploads":[]})", R"({"reuploads":[],"abandoned":null,"notes":null})",
                             R"({"reuploads":[],"truncated":null,"unknown":{"x":1}})"}) {
        EXPECT_EQ(PollSnapshot::decode(body), PollSnapshot{}) << body;
    }
    EXPECT_TRUE(PollSnapshot::decode(R"({"reuploads":[],"truncated":true})").truncated);
}

// Structure is strict: a missing required key or a value of the wrong JSON type anywhere in an
// upload element throws, even if the rest of the answer is sound. Compare notBeforeAt 5, which
// fails everything here, with the string "tomorrow", which merely reads as no time.
TEST(PollSnapshot, FailsTheWholeAnswerOnAStrictFault) {
    const char* const bodies[] = {
        "{}",
        R"({"reuploads":null})",
        R"({"reuploads":{}})",
        "[]",
        "not json",
        R"({"reuploads":[5]})",
        R"({"reuploads":[{"uploadId":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}]})",
        R"({"reuploads":[{"uploadId":7,"channel":"me"}]})",
        R"({"reuploads":[{"uploadId":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","channel":"me","notBeforeAt":5}]})",
        R"({"reuploads":[],"abandoned":[{"uploadId":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}]})",
        R"({"reuploads":[],"abandoned":{}})",
        R"({"reuploads":[],"notes":{}})",
        R"({"reuploads":[],"truncated":"yes"})",
    };
    for (const char* body : bodies) {
        EXPECT_THROW(PollSnapshot::decode(body), strictjson::DecodingError) << body;
    }
}

// An id that is a string but no UUID costs just its own element, in both lists. The first id is
// sent in lower case and compared with the upper-case constant, so letter case must not matter to
// the parsed id.
TEST(PollSnapshot, DropsAnUploadWhoseIdIsNoUuidAndKeepsTheRestInOrder) {
    const auto snapshot =
        PollSnapshot::decode(std::string(R"({"reuploads":[)") +
                             R"({"uploadId":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","channel":"me"},)"
                             R"({"uploadId":"not-a-uuid","channel":"them"},)" +
                             R"({"uploadId":")" + kOtherPollUploadId +
                             R"(","channel":"speaker","notBeforeAt":""}],)"
                             R"("abandoned":[{"uploadId":"nope","channel":"me"},)"
                             R"({"uploadId":")" +
                             kPollUploadId + R"(","channel":"them"}]})");
    const std::vector<PollSnapshot::Reupload> reuploads{
        {*Uuid::parse(kPollUploadId), "me", std::nullopt},
        {*Uuid::parse(kOtherPollUploadId), "speaker", std::nullopt}};
    EXPECT_EQ(snapshot.reuploads, reuploads);
    EXPECT_EQ(snapshot.abandoned,
              (std::vector<PollSnapshot::Abandoned>{{*Uuid::parse(kPollUploadId), "them"}}));
}

TEST(PollSnapshot, ReadsARepushTimeWhenItIsADateAndKeepsTheUploadWhenItIsNot) {
    struct Case {
        // Raw JSON, so the string cases carry their own quotes and null stands bare.
        const char* notBeforeAt;
        std::optional<PollSnapshot::Instant> expected;
    };
    const Case cases[] = {
        {R"("2026-01-05T10:00:00Z")", MeetingTimestamp::parse("2026-01-05T10:00:00Z")},
        {R"("2026-01-05T10:00:00.250Z")", MeetingTimestamp::parse("2026-01-05T10:00:00.250Z")},
        {R"("")", std::nullopt},
        {R"("tomorrow")", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto snapshot =
            PollSnapshot::decode(std::string(R"({"reuploads":[{"uploadId":")") + kPollUploadId +
                                 R"(","channel":"me","notBeforeAt":)" + c.notBeforeAt + "}]}");
        // Must stop the test here, since front() on an empty list is undefined behaviour.
        ASSERT_EQ(snapshot.reuploads.size(), 1U) << c.notBeforeAt;
        EXPECT_EQ(snapshot.reuploads.front().notBeforeAt, c.expected) << c.notBeforeAt;
    }
}

// Notes are more lenient than uploads: an element of the wrong type, such as null or 5, is dropped
// here, whereas a 5 among the reuploads fails the answer.
TEST(PollSnapshot, DropsOnlyTheNotesThatDoNotRead) {
    const std::string note = kValidNote;
    // If the searched text is no longer in the base note, find gives npos and replace throws
    // std::out_of_range, so a stale case fails loudly instead of testing an unspoiled note.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        auto text = note;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Each entry spoils one thing: the element's type, an unreadable date, a negative count, a
    // flag that is no boolean, or a missing url.
    const std::string dropped[] = {
        "null",
        "5",
        replaced(R"("readyAt":"2026-01-05T10:00:00Z")", R"("readyAt":"")"),
        replaced(R"("readyAt":"2026-01-05T10:00:00Z")", R"("readyAt":"soon")"),
        replaced(R"("decisions":2)", R"("decisions":-1)"),
        replaced(R"("followUps":1)", R"("followUps":-3)"),
        replaced(R"("hasSummary":true)", R"("hasSummary":"yes")"),
        replaced(R"(,"url":"/n/1")", ""),
    };
    EXPECT_EQ(PollSnapshot::decode(withNotes("[null,5," + note + "]")).notes,
              std::vector<PollSnapshot::NotesReady>{validNote()});
    for (const auto& bad : dropped) {
        // The bad note goes first, so the decoder has to carry on past it to reach the good one.
        EXPECT_EQ(PollSnapshot::decode(withNotes("[" + bad + "," + note + "]")).notes,
                  std::vector<PollSnapshot::NotesReady>{validNote()})
            << bad;
    }
}

// Empty strings are kept for the meeting id and the url, while a note lacking the url key is
// dropped. With both counts at 0 and no summary the note is empty, yet it still stays in the list.
TEST(PollSnapshot, PassesANotesTextOnUnchanged) {
    for (const char* url : {"https://app.example/n/1", "//evil.example/x", ""}) {
        const auto snapshot = PollSnapshot::decode(
            withNotes(std::string(R"([{"meetingId":"","readyAt":"2026-01-05T10:00:00Z",)"
                                  R"("decisions":0,"followUps":0,"hasSummary":false,"url":")") +
                      url + "\"}]"));
        ASSERT_EQ(snapshot.notes.size(), 1U) << url;
        EXPECT_EQ(snapshot.notes.front().url, url);
        EXPECT_EQ(snapshot.notes.front().meetingId, "");
        EXPECT_TRUE(snapshot.notes.front().isEmpty());
    }
    EXPECT_FALSE(validNote().isEmpty());
}

// Decoding does not merge duplicates, so whoever acts on the list has to expect the same upload
// and channel twice.
TEST(PollSnapshot, KeepsAnUploadListedTwice) {
    const std::string element = std::string(R"({"uploadId":")") + kPollUploadId + R"(","channel":"me"})";
    EXPECT_EQ(PollSnapshot::decode(R"({"reuploads":[)" + element + "," + element + "]}").reuploads.size(),
              2U);
}

}  // namespace
}  // namespace ruzovired
