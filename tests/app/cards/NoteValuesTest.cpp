/*
 * Checks the plain functions behind the two notes, without widgets: the countdown's rounding and
 * bar share, its spoken and drawn words, and the update note's label and its choice between card
 * and row. Each table row is one input with its expected output.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "halo/cards/notes/HaloAutoStopCountdown.h"
#include "halo/cards/notes/HaloUpdatedText.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;

// The count feeds the bar, so both change in whole-second steps.
TEST(AutoStopCountdown, TheCountRoundsUpAndTheBarIsATenthASecond) {
    const HaloAutoStopCountdown::Instant at{std::chrono::seconds(1'000'000)};
    struct Case {
        const char* name;
        std::chrono::milliseconds ahead;
        long long seconds;
        double fraction;
    };
    // 9.2 s rounds up to 10 and fills the bar; 15 s keeps its count of 15 but the bar stops at
    // 1.0; 7 s gives exactly 0.7. A deadline that is now or past gives 0 for both.
    const std::vector<Case> cases = {
        {"9.2 s ahead", 9200ms, 10, 1.0}, {"0.4 s ahead", 400ms, 1, 0.1},   {"exactly now", 0ms, 0, 0.0},
        {"past", -3000ms, 0, 0.0},        {"15 s ahead", 15000ms, 15, 1.0}, {"whole 7 s", 7000ms, 7, 0.7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto seconds = HaloAutoStopCountdown::secondsLeft(at + c.ahead, at);
        EXPECT_EQ(seconds, c.seconds);
        EXPECT_DOUBLE_EQ(HaloAutoStopCountdown::barFraction(seconds), c.fraction);
    }
}

// The wording has no singular form, so a count of 1 also reads "seconds".
TEST(AutoStopCountdown, TheUndoWordsUseSecondsForEveryCount) {
    EXPECT_EQ(HaloAutoStopCountdown::undoLabel(1), "Undo, 1 seconds left");
    EXPECT_EQ(HaloAutoStopCountdown::undoLabel(0), "Undo, 0 seconds left");
    EXPECT_EQ(HaloAutoStopCountdown::countText(10), "10s");
    EXPECT_EQ(HaloAutoStopCountdown::spokenLabel("Zoom call ended"), "Recording stopped. Zoom call ended");
}

TEST(UpdateNote, TheLabelJoinsHeadlineWhatsNewAndLinesAsWritten) {
    struct Case {
        const char* name;
        HaloUpdatedNote note;
        std::string label;
        bool card;
    };
    // Parts are joined with a period and a space, and nothing is trimmed. "Faster." thus becomes
    // "Faster.. B", and an empty version leaves the headline's trailing space. The last part gets
    // no period of its own.
    const std::vector<Case> cases = {
        {"no lines", {"2.4.1", {}}, "Orvik updated to 2.4.1", false},
        {"two lines", {"2.5", {"A", "B"}}, "Orvik updated to 2.5. What\u2019s new. A. B", true},
        {"a line ending in a period keeps it",
         {"3", {"Faster.", "B"}},
         "Orvik updated to 3. What\u2019s new. Faster.. B",
         true},
        {"an empty version", {"", {}}, "Orvik updated to ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HaloUpdatedText::accessibilityLabel(c.note), c.label);
        // Having at least one line is what makes the card; the version plays no part.
        EXPECT_EQ(HaloUpdatedText::showsCard(c.note), c.card);
    }
}

}  // namespace
}  // namespace ruzovired
