/*
 * Fixes the wording of the delete dialogs, storage warnings, given-up reasons and status texts.
 * Counts choose between singular and plural, byte counts appear as decimal-unit sizes, and an
 * upload's last error is searched for a reason fit to show. Sentences are compared whole,
 * including curly quotes, dashes and ellipses, so a change of wording has to be made here as well.
 */
#include <gtest/gtest.h>

#include "library/LibraryConfirmation.h"
#include "library/LibraryCopy.h"
#include "library/LibraryRowStatus.h"

namespace ruzovired {
namespace {

// Zero takes the plural. At one, the title and the transcripts line drop the number ("this
// recording", "its"), while both buttons keep it as "1 recording".
TEST(LibraryTexts, OnlyACountOfExactlyOneTakesTheSingular) {
    const struct {
        std::int64_t count;
        const char* title;
        const char* transcripts;
        const char* cutoffButton;
        const char* selection;
    } cases[] = {
        {0, "Delete 0 recordings?", "Stored transcripts are deleted with their recordings.",
         "Delete 0 recordings", "Delete 0 recordings\u2026"},
        {1, "Delete this recording?", "Its stored transcript is deleted with it.", "Delete 1 recording",
         "Delete 1 recording\u2026"},
        {2, "Delete 2 recordings?", "Stored transcripts are deleted with their recordings.",
         "Delete 2 recordings", "Delete 2 recordings\u2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(LibraryConfirmation::title(c.count), c.title);
        EXPECT_EQ(LibraryConfirmation::transcriptsLine(c.count), c.transcripts);
        EXPECT_EQ(LibraryConfirmation::cutoffButton(c.count), c.cutoffButton);
        EXPECT_EQ(LibraryCopy::deleteSelectionButton(c.count), c.selection);
    }
    EXPECT_EQ(
        LibraryConfirmation::cutoffImpact(1, 1'350'000),
        "This deletes 1 recording and frees 1.4 MB. The audio cannot be recovered, and Orvik does not hold a "
        "copy.");
    // A count of zero switches to another sentence instead of announcing that 0 recordings would
    // go.
    EXPECT_EQ(LibraryConfirmation::cutoffImpact(0, 0),
              "Nothing was recorded before this cut-off, so there is nothing to delete.");
    // The cause brings its own full stop and the sentence adds none. Zero counts are spelled out
    // here, since the line tells how far a stopped deletion got.
    EXPECT_EQ(
        LibraryCopy::partialDeleteLine(0, 0, "Recording not found."),
        "Deleted 0 recordings and freed 0 B before this stopped it: Recording not found. Everything else is "
        "still on this computer.");
}

TEST(LibraryTexts, SentencesCarryTheirSizesAndQuotes) {
    EXPECT_EQ(LibraryConfirmation::irreversibleLine(2'500'000),
              "This permanently removes 2.5 MB of audio from this computer. It cannot be recovered.");
    EXPECT_EQ(
        LibraryConfirmation::transcriptIrreversibleLine(999),
        "This permanently removes the stored transcript (999 B) from this computer. The recording itself is "
        "kept.");
    // The used bytes come first and the threshold second; both are plain byte counts, so swapping
    // them would still compile.
    EXPECT_EQ(
        LibraryCopy::thresholdWarning(41'000'000'000, 40'000'000'000),
        "Recordings are using 41 GB, above your 40 GB warning. Orvik has not deleted anything and never will "
        "\u2014 clear space when you want to.");
    EXPECT_EQ(LibraryCopy::retentionLine(40'000'000'000),
              "Recordings are never deleted automatically. Warn me above 40 GB.");
    EXPECT_EQ(LibraryCopy::exportPanelMessage(""), "Choose a folder for the audio of \u201c\u201d.");
    // 1'500 bytes read 2 KB, not 1.5 KB, because KB shows no decimal.
    EXPECT_EQ(LibraryCopy::selectionSummary(3, 1'500), "3 selected \u00b7 2 KB");
}

// The number before the first "times" becomes the count of tries, so "tried 3 times, then 7 times"
// gives 3. If that number is missing, is a word or does not fit in 64 bits, the text falls back to
// "too many times", not to the general sentence. "HTTP 500" holds a number but no sign of giving
// up, so it gets the general one.
TEST(LibraryTexts, GivenUpReasonsReadTheLastErrorCaseSensitively) {
    const struct {
        const char* name;
        std::optional<std::string> lastError;
        const char* reason;
    } cases[] = {
        {"no error", std::nullopt, "Orvik gave up sending this recording"},
        {"an empty error", std::string(), "Orvik gave up sending this recording"},
        {"the authorization is gone", std::string("re-arm impossible: no usable authorization"),
         "the meeting's consent record is no longer on this computer"},
        {"a capital N is another text", std::string("No usable authorization"),
         "Orvik gave up sending this recording"},
        {"the server counted its tries", std::string("server abandoned this upload 5 times; giving up"),
         "Orvik refused it after 5 tries"},
        {"one try is still plural", std::string("refused 1 times; giving up"),
         "Orvik refused it after 1 tries"},
        {"no count", std::string("attempts exhausted"), "Orvik refused it too many times"},
        {"nothing before the word", std::string("times; giving up"), "Orvik refused it too many times"},
        {"the first times counts", std::string("tried 3 times, then 7 times; giving up"),
         "Orvik refused it after 3 tries"},
        {"a word that is no number", std::string("many times; giving up"), "Orvik refused it too many times"},
        {"beyond 64 bits", std::string("99999999999999999999 times; giving up"),
         "Orvik refused it too many times"},
        {"another failure", std::string("HTTP 500"), "Orvik gave up sending this recording"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LibraryCopy::givenUpReason(c.lastError), c.reason);
    }
}

TEST(LibraryTexts, StatusesKeepTheirTextsAndOnlyUnreadableRowsCannotPlay) {
    const std::vector<std::pair<LibraryRowStatus, const char*>> details{
        {LibraryRowStatus::analysed, "analyzed"},
        {LibraryRowStatus::pendingUpload, "not yet sent to Orvik"},
        {LibraryRowStatus::uploadGivenUp, "couldn't send to Orvik"},
        {LibraryRowStatus::sent, "sent to Orvik"},
        {LibraryRowStatus::capturing, "recording now"},
        {LibraryRowStatus::unmatched, "not matched to a meeting"},
        {LibraryRowStatus::observer, "observer \u2014 not transcribed"},
        {LibraryRowStatus::standDown, "kept on this computer \u2014 not transcribed"},
        {LibraryRowStatus::unreadable, "metadata damaged \u2014 cannot play, can still delete"},
    };
    for (const auto& [status, text] : details) {
        EXPECT_EQ(statusDetail(status), text);
        // Comparing against the status itself makes the loop check both sides: unreadable must be
        // refused, and the other listed statuses must be playable.
        EXPECT_EQ(isPlayable(status), status != LibraryRowStatus::unreadable);
        EXPECT_EQ(fromRawValue<LibraryRowStatus>(rawValue(status)), status);
    }
    // A raw text that matches no status yields no value instead of a default one, so callers have
    // to handle the empty result.
    EXPECT_EQ(fromRawValue<LibraryRowStatus>("Analysed"), std::nullopt);
}

}  // namespace
}  // namespace ruzovired
