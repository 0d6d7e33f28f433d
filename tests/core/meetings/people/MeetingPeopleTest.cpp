// The people of a meeting as the user sees them: names, faces, header, overflow and the names kept
// with each stored recording.
#include "meetings/people/MeetingPeople.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ruzovired {
namespace {

using Attendee = RuzoviredMeeting::Attendee;
using Names = std::vector<std::string>;

// Runs tables of literal inputs through the functions of MeetingPeople and compares the results
// exactly, printing the case name or input on a mismatch. Names come first: blank ones are built
// from the address, and the user and repeats are dropped. Initials, header and overflow texts are
// then checked on their own, and the last test joins names to stored recordings by meeting id. The
// tests share no state, so they can run in any order.
TEST(MeetingPeopleNames, LeaveOutTheUserAndRepeatedNamesAndFillBlankNamesFromTheAddress) {
    struct Case {
        const char* name;
        std::vector<Attendee> attendees;
        std::optional<std::string> selfEmail;
        Names expected;
    };
    const Case cases[] = {
        {"the user matched after trimming and lower-casing",
         {{"me@example.com", "Me"}, {"ann@x.com", "Ann"}},
         " ME@Example.com ",
         {"Ann"}},
        {"no user e-mail leaves out nobody", {{"me@example.com", "Me"}}, std::nullopt, {"Me"}},
        {"a blank user e-mail leaves out nobody",
         {{"me@example.com", "Me"}, {" ", "Blank"}},
         " ",
         {"Me", "Blank"}},
        {"one address named and unnamed gives two names",
         {{"bob@x.com", "Robert"}, {"bob@x.com", std::nullopt}},
         std::nullopt,
         {"Robert", "Bob"}},
        {"names differing in letter case count once",
         {{"a@x.com", "Ann"}, {"b@x.com", "ann"}},
         std::nullopt,
         {"Ann"}},
        {"a blank name comes from the address", {{"jean.dupont@x.com", "  "}}, std::nullopt, {"Jean Dupont"}},
        {"a name is kept trimmed in its own case",
         {{"a@x.com", " ada LOVELACE\n"}},
         std::nullopt,
         {"ada LOVELACE"}},
        {"an address starting with the at sign gives its domain",
         {{"@example.org", std::nullopt}},
         std::nullopt,
         {"Example Org"}},
        {"no name and no address is skipped", {{" ", std::nullopt}, {"a@x.com", "A"}}, std::nullopt, {"A"}},
        {"an empty list", {}, "me@example.com", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MeetingPeople::displayNames(c.attendees, c.selfEmail), c.expected) << c.name;
    }
}

TEST(MeetingPeopleNames, AreMadeFromTheLocalPartOfAnAddress) {
    // The address is cut at the first at sign, so x@y@z gives X. Dots, hyphens, underscores and
    // plus signs split words, and a run of them leaves no empty word: ..a.. gives A. With nothing
    // before the at sign, the domain takes its place.
    const std::pair<const char*, const char*> cases[] = {
        {"jean.dupont@x.com", "Jean Dupont"},
        {"MARY-ann_o+work@x.com", "Mary Ann O Work"},
        {"..a..@x.com", "A"},
        {"\xC3\xA9mile.zola@x.fr", "\xC3\x89mile Zola"},
        {"@example.org", "Example Org"},
        {"x@y@z", "X"},
        {"@", ""},
        {"", ""},
    };
    for (const auto& [email, name] : cases) {
        EXPECT_EQ(MeetingPeople::nameFromEmail(email), name) << email;
    }
}

TEST(MeetingPeopleFaces, InitialsAreTwoCapitalsOrAQuestionMark) {
    // One word gives its first two characters, two words give the first of each. Sharp s
    // capitalises to SS, so that case yields three letters. Its literals are split because a hex
    // escape would otherwise take the following e or a as another digit.
    const std::pair<const char*, const char*> cases[] = {
        {"", "?"},
        {"  ", "?"},
        {"Melissa", "ME"},
        {"M", "M"},
        {"Jean-Luc Picard", "JL"},
        {"\xC3\xA9mile zola", "\xC3\x89Z"},
        {"ada\tlovelace", "AL"},
        {"stra\xC3\x9F"
         "e",
         "ST"},
        {"\xC3\x9F"
         "ara",
         "SSA"},
    };
    for (const auto& [name, initials] : cases) {
        EXPECT_EQ(MeetingPeople::initials(name), initials) << name;
    }
}

TEST(MeetingPeopleFaces, TheHeaderCountsTheOthersAndTheOverflowStartsAfterThreeFaces) {
    EXPECT_EQ(MeetingPeople::header(1), "1 other + you");
    EXPECT_EQ(MeetingPeople::header(0), "0 others + you");
    EXPECT_EQ(MeetingPeople::header(2), "2 others + you");
    EXPECT_EQ(MeetingPeople::maxFaces, 3);
    for (int count = 0; count <= 3; ++count) {
        EXPECT_EQ(MeetingPeople::overflowText(count), std::nullopt) << count;
    }
    // Past the limit the text is the count less maxFaces: 5 - 3 gives +2.
    EXPECT_EQ(MeetingPeople::overflowText(4), "+1");
    EXPECT_EQ(MeetingPeople::overflowText(5), "+2");
}

RecordingItem recordingOfMeeting(const std::string& meetingExternalId) {
    return RecordingItem{.id = Uuid::random(), .meetingExternalId = meetingExternalId};
}

TEST(MeetingPeopleUpdates, NameEachRecordingWhoseMeetingListsItsAttendees) {
    const auto listed = recordingOfMeeting("m1");
    const auto onlyMe = recordingOfMeeting("m2");
    const auto absent = recordingOfMeeting("m3");
    const auto unlisted = recordingOfMeeting("m4");
    const auto emptyId = recordingOfMeeting("");
    const std::vector<RuzoviredMeeting> meetings = {
        {.externalId = "m1", .attendees = std::vector<Attendee>{{"ann@x.com", "Ann"}, {"me@x.com", "Me"}}},
        {.externalId = "m1", .attendees = std::vector<Attendee>{{"bob@x.com", "Bob"}}},
        {.externalId = "m2", .attendees = std::vector<Attendee>{{"ME@x.com", std::nullopt}}},
        {.externalId = "m4"},
        {.externalId = "", .attendees = std::vector<Attendee>{{"eve@x.com", "Eve"}}},
    };
    // The first of the two m1 rows wins, so Bob is absent. A meeting with only the user still
    // yields an entry with an empty list, whereas m3, which has no row, and m4, which has no
    // attendee list, yield none.
    EXPECT_EQ(MeetingPeople::updates({listed, onlyMe, absent, unlisted, emptyId}, meetings, "me@x.com"),
              (std::vector<RecordingPeople>{{listed.id, {"Ann"}}, {onlyMe.id, {}}}));
}

}  // namespace
}  // namespace ruzovired
