/*
 * Checks the text and colour rules behind the cards by running tables of inputs against expected
 * results, without building a widget. Where a table row has a name, it is streamed into the
 * failure message, since the loop alone would not tell which row failed. Results that may be
 * absent are compared as optionals, so "nothing to show" stays distinct from an empty string. The
 * tests share only a fixed start instant and can run in any order.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "consent/DisclosureText.h"
#include "halo/cards/shared/Emphasis.h"
#include "halo/cards/shared/HaloCardText.h"
#include "halo/cards/shared/HaloWho.h"
#include "menubar/HaloMenu.h"
#include "notifications/rows/ZoneCalendar.h"
#include "settings/CalendarColor.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;
using Attendees = std::vector<RuzoviredMeeting::Attendee>;

// 2026-03-03 13:30 UTC.
const HaloCardText::Instant kSharedTextStart = std::chrono::sys_days(std::chrono::year(2026) / 3 / 3) +
                                               std::chrono::hours(13) + std::chrono::minutes(30);

// Seconds are divided into minutes, rounded up and held at one or more: 61 gives 2, 120 stays 2,
// 120.001 gives 3, and 0 or -3600 gives 1. Hours are not split off, so 86400 reads as 1440 min.
TEST(SharedCardText, TheCountdownCountsWholeMinutesUpAndNeverBelowOne) {
    const std::vector<std::pair<double, const char*>> countdowns{
        {0, "in 1 min"},   {0.5, "in 1 min"},   {45, "in 1 min"},      {60, "in 1 min"},
        {61, "in 2 min"},  {120, "in 2 min"},   {120.001, "in 3 min"}, {3600, "in 60 min"},
        {-30, "in 1 min"}, {-3600, "in 1 min"}, {86400, "in 1440 min"}};
    for (const auto& [seconds, text] : countdowns) {
        EXPECT_EQ(HaloCardText::countdownText(seconds), text) << seconds;
    }
}

// Without a start there is no text at all, even when an end is known. The length appears only if
// the end lies after the start, so an equal or earlier end leaves just the time.
TEST(SharedCardText, TheScheduleIsTheStartAndTheWholeLength) {
    const auto utc = *ZoneCalendar::named("UTC");
    struct Case {
        const char* name;
        std::optional<HaloCardText::Instant> start;
        std::optional<HaloCardText::Instant> end;
        std::optional<std::string> text;
    };
    // Unlike the countdown, the length is cut down to whole minutes, so 30 seconds read as 0 min.
    // A zero minute part is dropped after hours: 60 minutes give "1 hr" and 90 give "1 hr 30 min".
    // The row across midnight runs from 23:30 to 01:30 and shows the start and 2 hr, with no hint
    // of the new day.
    const std::vector<Case> schedules{
        {"no start", std::nullopt, kSharedTextStart, std::nullopt},
        {"no end", kSharedTextStart, std::nullopt, "13:30"},
        {"end at the start", kSharedTextStart, kSharedTextStart, "13:30"},
        {"end before the start", kSharedTextStart, kSharedTextStart - 1min, "13:30"},
        {"half a minute", kSharedTextStart, kSharedTextStart + 30s, "13:30 \u00B7 0 min"},
        {"an hour", kSharedTextStart, kSharedTextStart + 1h, "13:30 \u00B7 1 hr"},
        {"ninety minutes", kSharedTextStart, kSharedTextStart + 90min, "13:30 \u00B7 1 hr 30 min"},
        {"across midnight", kSharedTextStart + 10h, kSharedTextStart + 12h, "23:30 \u00B7 2 hr"},
    };
    for (const auto& c : schedules) {
        EXPECT_EQ(HaloCardText::schedule(c.start, c.end, utc), c.text) << c.name;
    }
    // Tokyo is nine hours ahead of UTC all year, so 13:30 becomes 22:30.
    EXPECT_EQ(HaloCardText::schedule(kSharedTextStart, std::nullopt, *ZoneCalendar::named("Asia/Tokyo")),
              "22:30")
        << "the start reads in the calendar's zone";
}

// The user is taken out first, then up to three people are named and the rest counted. "+ you"
// closes the line even when the user's e-mail is unknown, but with nobody else left there is no
// line.
TEST(SharedCardText, AttendeesReadAsTheFirstThreeOthersThenACountThenYou) {
    const auto person = [](std::string email, std::optional<std::string> name) {
        return RuzoviredMeeting::Attendee{std::move(email), std::move(name)};
    };
    struct Case {
        const char* name;
        std::optional<Attendees> attendees;
        std::optional<std::string> userEmail;
        std::optional<std::string> line;
    };
    // The user stands second on purpose for the count: without them A, B and C are named and D
    // makes "+ 1". If no e-mail matches, A, Me and B are named and two remain. Removing the user
    // only after picking three would name just A and B.
    const Attendees withUser{person("a@x.io", "A"), person("me@x.io", "Me"), person("b@x.io", "B"),
                             person("c@x.io", "C"), person("d@x.io", "D")};
    // An empty or missing name falls back to the e-mail, yet a padded name is used as it stands,
    // so " C " leaves two blanks after the comma. The user's e-mail, by contrast, is compared
    // without regard to case or surrounding blanks.
    const std::vector<Case> attendeeLines{
        {"absent", std::nullopt, std::nullopt, std::nullopt},
        {"empty", Attendees{}, std::nullopt, std::nullopt},
        {"one", Attendees{person("a@x.io", "A")}, std::nullopt, "A + you"},
        {"three", Attendees{person("a@x.io", "A"), person("b@x.io", "B"), person("c@x.io", "C")},
         std::nullopt, "A, B, C + you"},
        {"four",
         Attendees{person("a@x.io", "A"), person("b@x.io", "B"), person("c@x.io", "C"),
                   person("d@x.io", "D")},
         std::nullopt, "A, B, C + 1 + you"},
        {"five",
         Attendees{person("a@x.io", "A"), person("b@x.io", "B"), person("c@x.io", "C"), person("d@x.io", "D"),
                   person("e@x.io", "E")},
         std::nullopt, "A, B, C + 2 + you"},
        {"empty and missing names show e-mails",
         Attendees{person("a@x.io", ""), person("b@x.io", std::nullopt), person("c@x.io", " C ")},
         std::nullopt, "a@x.io, b@x.io,  C  + you"},
        {"the user is neither named nor counted", withUser, "me@x.io", "A, B, C + 1 + you"},
        {"the user's e-mail matches whatever its case and blanks", withUser, " ME@X.io ",
         "A, B, C + 1 + you"},
        {"another user's e-mail leaves everyone in", withUser, "you@x.io", "A, Me, B + 2 + you"},
        {"an empty user e-mail leaves everyone in", withUser, "", "A, Me, B + 2 + you"},
        {"the user alone", Attendees{person("me@x.io", "Me")}, "me@x.io", std::nullopt},
    };
    for (const auto& c : attendeeLines) {
        EXPECT_EQ(HaloCardText::attendeeLine(c.attendees, c.userEmail), c.line) << c.name;
    }
}

TEST(SharedCardText, PlatformsAreNamedByTheirApplications) {
    const std::vector<std::pair<ConferencingPlatform, const char*>> names{
        {ConferencingPlatform::zoom, "Zoom"},
        {ConferencingPlatform::teams, "Teams"},
        {ConferencingPlatform::facetime, "FaceTime"},
        {ConferencingPlatform::webex, "Webex"},
        {ConferencingPlatform::googleMeet, "Google Meet"},
        {ConferencingPlatform::slack, "Slack"}};
    for (const auto& [platform, name] : names) {
        EXPECT_EQ(HaloCardText::platformName(platform), name);
        // The sentence is built from the same expected name, so the two functions can't drift
        // apart unnoticed.
        EXPECT_EQ(HaloCardText::joinedLine(platform), std::string("You're in this meeting on ") + name);
    }
}

// The text takes the e-mail, or the display name if the e-mail is blank, and appends the workspace
// after a middle dot. The initials follow their own order and prefer the display name, which is
// why the first row shows "AL" beside an e-mail. If every part is blank there is no value at all.
TEST(SharedCardText, TheWhoLineNamesTheTrimmedEmailOverTheDisplayName) {
    struct Case {
        const char* name;
        std::optional<RuzoviredIdentity> identity;
        std::optional<std::string> workspace;
        std::optional<HaloWho> who;
    };
    const std::vector<Case> whoLines{
        {"e-mail wins, all trimmed", RuzoviredIdentity{"  Ada Lovelace ", " ada@x.io\n", std::nullopt},
         "  Acme ", HaloWho{"AL", "ada@x.io \u00B7 Acme"}},
        {"blank e-mail falls back to the name", RuzoviredIdentity{"Ada", "  ", std::nullopt}, std::nullopt,
         HaloWho{"A", "Ada"}},
        {"e-mail alone, initial from the workspace",
         RuzoviredIdentity{std::nullopt, "ada@x.io", std::nullopt}, "acme",
         HaloWho{"A", "ada@x.io \u00B7 acme"}},
        {"workspace alone", std::nullopt, "zeta", HaloWho{"Z", "zeta"}},
        {"nothing", std::nullopt, std::nullopt, std::nullopt},
        {"all blank", RuzoviredIdentity{" ", "\t", std::nullopt}, " \n", std::nullopt},
    };
    for (const auto& c : whoLines) {
        EXPECT_EQ(HaloWho::make(c.identity, c.workspace), c.who) << c.name;
    }
}

// Here the order is display name, workspace, e-mail and finally "Orvik", so the workspace beats
// the e-mail, unlike in the who line's text.
TEST(SharedCardText, HeaderNamesAndInitialsFollowTheFirstNonBlankName) {
    struct Case {
        const char* name;
        std::optional<RuzoviredIdentity> identity;
        std::optional<std::string> workspace;
        const char* headerName;
        const char* initials;
    };
    // Only the ends of a name are trimmed, so the double blank inside the first one survives in
    // the header. The initials skip that gap and take two words at most, hence "AB" for three
    // words. They work on whole characters: upper-casing U+00DF yields the two letters "SS", and
    // an e followed by the combining accent U+0301 keeps its accent.
    const std::vector<Case> identities{
        {"display name", RuzoviredIdentity{" ada  byron lovelace ", "a@x.io", std::nullopt}, "Acme",
         "ada  byron lovelace", "AB"},
        {"one padded word", RuzoviredIdentity{"\t ada \t", std::nullopt, std::nullopt}, std::nullopt, "ada",
         "A"},
        {"workspace before e-mail", RuzoviredIdentity{" ", "zed@x.io", std::nullopt}, "acme", "acme", "A"},
        {"e-mail last", RuzoviredIdentity{std::nullopt, " zed@x.io ", std::nullopt}, " ", "zed@x.io", "Z"},
        {"nothing", std::nullopt, std::nullopt, "Orvik", "O"},
        {"full upper-case mapping", RuzoviredIdentity{"\u00DFen", std::nullopt, std::nullopt}, std::nullopt,
         "\u00DFen", "SS"},
        {"a character of two code points", RuzoviredIdentity{"e\u0301mile zola", std::nullopt, std::nullopt},
         std::nullopt, "e\u0301mile zola", "E\u0301Z"},
    };
    for (const auto& c : identities) {
        EXPECT_EQ(HaloMenu::headerName(c.identity, c.workspace), c.headerName) << c.name;
        EXPECT_EQ(HaloMenu::initials(c.identity, c.workspace), c.initials) << c.name;
    }
}

TEST(SharedCardText, EmphasisKeepsBoldAndLinkTextAndLeavesUnpairedMarksRaw) {
    struct Case {
        const char* name;
        std::string markdown;
        EmphasisedText runs;
    };
    // Parsing is all or nothing. An odd number of double stars, or a bracket that doesn't form a
    // complete link, leaves the entire text raw, including a pair that would be valid by itself,
    // as in "**a** b **". A complete link keeps its text and loses its address, and inside bold it
    // melts into the surrounding run: "see " and "docs" become one.
    const std::vector<Case> emphases{
        {"plain", "just text", {{"just text", false}}},
        {"bold lead", "**Lead.** Rest", {{"Lead.", true}, {" Rest", false}}},
        {"link text kept", "[x](http://a)", {{"x", false}}},
        {"link inside bold", "**see [docs](https://d)**", {{"see docs", true}}},
        {"unpaired bold", "a ** b", {{"a ** b", false}}},
        {"three marks", "**a** b **", {{"**a** b **", false}}},
        {"a bracket without a link", "**a** [b", {{"**a** [b", false}}},
        {"a link without its end", "[b](http://a", {{"[b](http://a", false}}},
        {"markup is text", "<b>x</b> & y", {{"<b>x</b> & y", false}}},
        {"single stars stay", "*a* b", {{"*a* b", false}}},
    };
    for (const auto& c : emphases) {
        EXPECT_EQ(emphasised(c.markdown), c.runs) << c.name;
    }
    const auto disclosure = emphasised(DisclosureText::consentGateMarkdown);
    // Stops the test before the index below could reach past the end.
    ASSERT_GE(disclosure.size(), 2u);
    // The extra parentheses stop the macro from splitting the braces at their comma.
    EXPECT_EQ(disclosure[0], (EmphasisRun{"Make sure you have consent before recording.", true}));
    // Once the marks are dropped, the disclosure must match the stored plain wording exactly.
    EXPECT_EQ(plainText(disclosure), std::string(*DisclosureText::text(3)));
}

// Tags in the input come out as visible text, and the only markup added is the bold of a run. Link
// addresses are already gone after emphasised, so neither a javascript: target nor an href can
// reach the rich text.
TEST(SharedCardText, EmphasisAsRichTextEscapesEveryRunAndAddsOnlyBold) {
    EXPECT_EQ(emphasisedHtml(emphasised("**<i>a</i> & b** [c](javascript:x)")),
              QStringLiteral("<b>&lt;i&gt;a&lt;/i&gt; &amp; b</b> c"));
    EXPECT_FALSE(emphasisedHtml(emphasised("[x](http://a)")).contains(QStringLiteral("href")));
}

TEST(SharedCardText, CalendarColoursAreSixHexDigitsAfterOneOptionalHash) {
    struct Case {
        const char* text;
        std::optional<QColor> colour;
    };
    // One leading hash may be dropped, and exactly six hex digits must remain: 1A, 73 and E8 are
    // 26, 115 and 232. "##1a73e" and "+1a73e" reach six characters only by counting a sign that is
    // not a digit, and a leading blank is not trimmed.
    const std::vector<Case> calendarColours{
        {"#1A73E8", QColor(26, 115, 232)},
        {"1a73e8", QColor(26, 115, 232)},
        {"#000000", QColor(0, 0, 0)},
        {"#FFF", std::nullopt},
        {"#1A73E8FF", std::nullopt},
        {"", std::nullopt},
        {"#", std::nullopt},
        {" 1a73e8", std::nullopt},
        {"##1a73e", std::nullopt},
        {"1a73g8", std::nullopt},
        {"+1a73e", std::nullopt},
    };
    for (const auto& c : calendarColours) {
        const auto colour = colorFromCalendarHex(c.text);
        // Asserted, so that the expected colour is dereferenced below only when it exists.
        ASSERT_EQ(colour.has_value(), c.colour.has_value()) << c.text;
        if (colour) {
            // rgba includes alpha, so the parsed colour must also be fully opaque.
            EXPECT_EQ(colour->rgba(), c.colour->rgba()) << c.text;
            EXPECT_EQ(colour->spec(), QColor::Rgb);
        }
    }
}

}  // namespace
}  // namespace ruzovired
