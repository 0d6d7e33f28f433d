/*
 * Checks the consent wording, the first-run and update-note choices, and the two stored flags that
 * go with them. Wording and choices are tested as plain input and output, while the flag wrappers
 * are driven through an in-memory store and then through a JSON file that is closed and opened
 * again. The wrappers keep their values in the store handed to them, so a new wrapper over the
 * same file finds what an earlier one wrote. Wording and storage keys are spelled out here as
 * literals, so changing either means changing these tests too.
 */
#include "consent/DisclosureText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/TempDir.h"
#include "common/TextFiles.h"
#include "consent/FirstRunDecision.h"
#include "consent/FirstRunState.h"
#include "consent/UpdateNoteDecision.h"
#include "consent/UpdateNoteState.h"
#include "consent/WhatsNew.h"
#include "settings/JsonUserDefaults.h"
#include "settings/doubles/InMemoryUserDefaults.h"

namespace ruzovired {
namespace {

using testing::TempDir;

// Drops every asterisk, not just bold markers, so a stray one inside the wording would vanish
// unnoticed; the count of four in the markdown test closes that gap.
std::string withoutAsterisks(std::string_view text) {
    std::string plain;
    for (char c : text) {
        if (c != '*') {
            plain += c;
        }
    }
    return plain;
}

TEST(DisclosureText, OnlyVersionsOneToThreeHaveTexts) {
    // 0 and 4 sit just outside the range of 1 to 3, so an off-by-one at either end shows up. An
    // unknown version gives an empty optional, not a neighbouring text.
    for (int version : {0, 4, -1, 100}) {
        EXPECT_EQ(DisclosureText::text(version), std::nullopt) << version;
    }
    EXPECT_EQ(
        DisclosureText::text(1),
        "Your recordings stay on your computer. Orvik transcribes them on its servers, then deletes the "
        "upload \u2014 we keep no copy.");
    EXPECT_EQ(DisclosureText::text(2),
              "Make sure you have consent before recording. Your recordings stay on your computer. Orvik "
              "transcribes them on its servers, then deletes the upload \u2014 we keep no copy.");
    EXPECT_EQ(DisclosureText::text(3),
              "Make sure you have consent before recording. Recordings are saved on your computer. To "
              "transcribe them, Orvik sends the audio to its servers and its transcription provider, and "
              "deletes it when transcription finishes.");
    EXPECT_EQ(DisclosureText::version, 3);
    // Ties the current version number to its wording. Adding a fourth text means changing these
    // two checks, taking 4 out of the rejected versions above and updating the comparisons with
    // text 3 in the markdown test.
    EXPECT_EQ(DisclosureText::text(DisclosureText::version), DisclosureText::text(3));
}

TEST(DisclosureText, OlderVersionsKeepTheirSpacedEmDash) {
    for (int version : {1, 2}) {
        // The spaces are part of the search, so a dash set tight against its words fails.
        EXPECT_NE(DisclosureText::text(version)->find(" \u2014 "), std::string_view::npos) << version;
    }
}

TEST(DisclosureText, MarkdownFormsAreTheCurrentTextWithABoldLead) {
    EXPECT_EQ(withoutAsterisks(DisclosureText::consentGateMarkdown), DisclosureText::text(3));
    // The sentence has 44 characters; four asterisks and the trailing space bring the prefix to
    // 49.
    EXPECT_EQ(DisclosureText::consentGateMarkdown.substr(0, 49),
              "**Make sure you have consent before recording.** ");
    EXPECT_EQ(withoutAsterisks(DisclosureText::panelStanding),
              "This computer is recording. " + std::string(DisclosureText::shortForm));
    EXPECT_EQ(DisclosureText::panelStanding.substr(0, 32), "**This computer is recording.** ");
    for (auto markdown : {DisclosureText::consentGateMarkdown, DisclosureText::panelStanding}) {
        // The length lost by stripping equals the number of asterisks. Four means one opening and
        // one closing pair, so nothing beyond the lead is bold.
        EXPECT_EQ(markdown.size() - withoutAsterisks(markdown).size(), 4U) << markdown;
    }
    EXPECT_EQ(DisclosureText::panelStandingBody, DisclosureText::shortForm);
    // The short form is text 3 without its first sentence, so an edit to one needs the same edit
    // in the other.
    EXPECT_EQ("Make sure you have consent before recording. " + std::string(DisclosureText::shortForm),
              DisclosureText::text(3));
}

TEST(DisclosureText, NoTextNamesTheOtherSystem) {
    for (auto text :
         {*DisclosureText::text(1), *DisclosureText::text(2), *DisclosureText::text(3),
          DisclosureText::shortForm, DisclosureText::consentGateMarkdown, DisclosureText::panelStanding}) {
        // The search is case-sensitive and matches inside words: "Machine" would fail, "machine"
        // would pass.
        EXPECT_EQ(text.find("Mac"), std::string_view::npos) << text;
    }
}

// A completed run gives none, and so does the pairing moment. The last two inputs count only at
// launch with the flag unset: either of them marks the run complete without onboarding, and with
// both false onboarding is presented.
TEST(FirstRunDecision, FollowsTheTableRowByRow) {
    using Moment = FirstRunDecision::Moment;
    const auto none = FirstRunDecision::none();
    const auto mark = FirstRunDecision::markComplete();
    const auto onboard = FirstRunDecision::presentOnboarding();
    struct Case {
        bool isComplete;
        Moment moment;
        bool isPaired;
        bool hasRecordings;
        FirstRunDecision expected;
    };
    // The eight rows with isComplete false cover each mix of the other three inputs; the four
    // completed rows are a sample.
    for (const Case& c : {
             Case{true, Moment::launch, false, false, none},
             Case{true, Moment::launch, true, true, none},
             Case{true, Moment::pairing, false, false, none},
             Case{true, Moment::pairing, true, false, none},
             Case{false, Moment::pairing, false, false, none},
             Case{false, Moment::pairing, true, false, none},
             Case{false, Moment::pairing, false, true, none},
             Case{false, Moment::pairing, true, true, none},
             Case{false, Moment::launch, true, false, mark},
             Case{false, Moment::launch, true, true, mark},
             Case{false, Moment::launch, false, true, mark},
             Case{false, Moment::launch, false, false, onboard},
         }) {
        EXPECT_EQ(FirstRunDecision::decide(c.isComplete, c.moment, c.isPaired, c.hasRecordings), c.expected)
            << c.isComplete << " " << (c.moment == Moment::launch ? "launch" : "pairing") << " " << c.isPaired
            << " " << c.hasRecordings;
    }
    // none goes in twice and the set still holds three, so hashing agrees with equality and the
    // three decisions differ from one another.
    const std::unordered_set<FirstRunDecision> distinct{none, mark, onboard, none};
    EXPECT_EQ(distinct.size(), 3U);
}

// The first matching rule wins: the version already seen gives none, a fresh install records
// silently, a live meeting or 0 to 120 seconds inclusive waits, and anything else shows the note
// with at most three lines.
TEST(UpdateNoteDecision, DecidesInOrderSameVersionFreshInstallQuietThenShow) {
    const std::vector<std::string> five{"1", "2", "3", "4", "5"};
    const std::vector<std::string> two{"1", "2"};
    struct Case {
        const char* name;
        std::optional<std::string> lastSeen;
        bool isFreshInstall;
        bool isLive;
        // A double, so that 120.5 can be told apart from 120, the last value that waits. Neither
        // an absent nor a negative value holds the note back.
        std::optional<double> seconds;
        std::vector<std::string> lines;
        UpdateNoteDecision expected;
    };
    // Some rows meet several conditions at once to prove the order. "same version, fresh" is also
    // live with 10 seconds and still gives none; "fresh install" is live too, yet records instead
    // of waiting.
    for (const Case& c : {
             Case{"same version", "2.0", false, false, std::nullopt, two, UpdateNoteDecision::none()},
             Case{"same version, fresh", "2.0", true, true, 10, two, UpdateNoteDecision::none()},
             Case{"fresh install", std::nullopt, true, true, 10, two,
                  UpdateNoteDecision::recordSilently("2.0")},
             Case{"fresh install, older seen", "1.0", true, false, std::nullopt, two,
                  UpdateNoteDecision::recordSilently("2.0")},
             Case{"live", std::nullopt, false, true, std::nullopt, two, UpdateNoteDecision::wait()},
             Case{"120 s", std::nullopt, false, false, 120, two, UpdateNoteDecision::wait()},
             Case{"0 s", std::nullopt, false, false, 0, two, UpdateNoteDecision::wait()},
             Case{"120.5 s", std::nullopt, false, false, 120.5, two, UpdateNoteDecision::show("2.0", two)},
             Case{"-30 s", std::nullopt, false, false, -30, two, UpdateNoteDecision::show("2.0", two)},
             Case{"no meeting", "1.0", false, false, std::nullopt, two, UpdateNoteDecision::show("2.0", two)},
             Case{"five lines", std::nullopt, false, false, std::nullopt, five,
                  UpdateNoteDecision::show("2.0", {"1", "2", "3"})},
             Case{"no lines",
                  std::nullopt,
                  false,
                  false,
                  std::nullopt,
                  {},
                  UpdateNoteDecision::show("2.0", {})},
         }) {
        EXPECT_EQ(
            UpdateNoteDecision::decide("2.0", c.lastSeen, c.isFreshInstall, c.isLive, c.seconds, c.lines),
            c.expected)
            << c.name;
    }
}

// Adding lines for a version breaks the first check, so this test changes together with the table.
// A version without an entry yields an empty list, with which the decision above still shows a
// note.
TEST(WhatsNew, NoVersionHasLines) {
    EXPECT_TRUE(WhatsNew::byVersion().empty());
    for (auto version : {"", "1.0", "2.3.4"}) {
        EXPECT_TRUE(WhatsNew::lines(version).empty()) << version;
    }
}

TEST(FirstRunState, AbsentOrNonBooleanFlagMeansNotComplete) {
    InMemoryUserDefaults defaults;
    FirstRunState state(defaults);
    EXPECT_FALSE(state.isComplete());

    // Text is not converted to a boolean, so a value of the wrong type reads the same as a missing
    // one.
    defaults.setString(FirstRunState::key, "true");
    EXPECT_FALSE(state.isComplete());

    state.markComplete();
    EXPECT_TRUE(state.isComplete());
    // The key is written out rather than taken from the constant, because a renamed key would no
    // longer find flags already saved under this name.
    EXPECT_EQ(defaults.boolValue("ai.brenvale.ruzovired.firstRunCompleted"), true);

    state.reset();
    EXPECT_FALSE(state.isComplete());
    // Looks at the raw entry: reset removes it instead of storing false, a difference isComplete
    // cannot reveal.
    EXPECT_EQ(defaults.object("ai.brenvale.ruzovired.firstRunCompleted"), std::nullopt);
}

TEST(UpdateNoteState, HoldsTheLastSeenVersionAsText) {
    InMemoryUserDefaults defaults;
    UpdateNoteState state(defaults);
    EXPECT_EQ(state.lastSeenVersion(), std::nullopt);

    // A stored number is not turned into text; it reads as if no version had been seen.
    defaults.setInteger(UpdateNoteState::key, 2);
    EXPECT_EQ(state.lastSeenVersion(), std::nullopt);

    state.markSeen("1.4.2");
    EXPECT_EQ(state.lastSeenVersion(), "1.4.2");
    EXPECT_EQ(defaults.stringValue("ai.brenvale.ruzovired.lastSeenVersion"), "1.4.2");

    state.reset();
    EXPECT_EQ(state.lastSeenVersion(), std::nullopt);
}

TEST(ConsentFlags, PersistUnderTheirKeysAcrossRestarts) {
    TempDir dir;
    const auto file = dir / "defaults.json";
    {
        // The inner block destroys this store before the file is read, so the check holds whether
        // it writes at once or on destruction.
        JsonUserDefaults defaults(file);
        FirstRunState(defaults).markComplete();
        UpdateNoteState(defaults).markSeen("3.1.0");
    }
    // Reads the file without going through the store. Each dotted key is one flat member, not a
    // path through nested objects, and at throws when it is missing, which fails the test.
    const auto document = nlohmann::json::parse(testing::readText(file));
    EXPECT_EQ(document.at("ai.brenvale.ruzovired.firstRunCompleted"), true);
    EXPECT_EQ(document.at("ai.brenvale.ruzovired.lastSeenVersion"), "3.1.0");

    JsonUserDefaults reopened(file);
    EXPECT_TRUE(FirstRunState(reopened).isComplete());
    EXPECT_EQ(UpdateNoteState(reopened).lastSeenVersion(), "3.1.0");

    FirstRunState(reopened).reset();
    // reopened is still alive here, so the reset must already have reached the file and cannot
    // wait for the store's destructor.
    JsonUserDefaults afterReset(file);
    EXPECT_FALSE(FirstRunState(afterReset).isComplete());
}

}  // namespace
}  // namespace ruzovired
