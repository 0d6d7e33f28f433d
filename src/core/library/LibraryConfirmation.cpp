/*
 * Assembles the sheet sentences from counts and byte totals, with sizes worded by
 * LibraryFormat::size. The functions share no state and can be called in any order. Numbers are
 * inserted as given, so count and bytes must describe the same selection.
 */
#include "library/LibraryConfirmation.h"

#include "library/LibraryFormat.h"

namespace ruzovired::LibraryConfirmation {

namespace {

std::string_view confirmationNoun(std::int64_t count) {
    return count == 1 ? "recording" : "recordings";
}

}  // namespace

std::string title(std::int64_t count) {
    // A single recording is named without its number, so 1 gives "Delete this recording?" and 3
    // gives "Delete 3 recordings?".
    if (count == 1) {
        return "Delete this recording?";
    }
    return "Delete " + std::to_string(count) + " recordings?";
}

std::string irreversibleLine(std::int64_t bytes) {
    return "This permanently removes " + LibraryFormat::size(bytes) +
           " of audio from this computer. It cannot be recovered.";
}

std::string transcriptsLine(std::int64_t count) {
    if (count == 1) {
        return "Its stored transcript is deleted with it.";
    }
    return "Stored transcripts are deleted with their recordings.";
}

std::string transcriptIrreversibleLine(std::int64_t bytes) {
    return "This permanently removes the stored transcript (" + LibraryFormat::size(bytes) +
           ") from this computer. The recording itself is kept.";
}

std::string cutoffImpact(std::int64_t count, std::int64_t bytes) {
    // With nothing to delete the byte total is ignored, and a negative count is treated like zero.
    if (count <= 0) {
        return "Nothing was recorded before this cut-off, so there is nothing to delete.";
    }
    return "This deletes " + std::to_string(count) + " " + std::string(confirmationNoun(count)) +
           " and frees " + LibraryFormat::size(bytes) +
           ". The audio cannot be recovered, and Orvik does not hold a copy.";
}

// Has no wording of its own for an empty result: 0 gives "Delete 0 recordings".
std::string cutoffButton(std::int64_t count) {
    return "Delete " + std::to_string(count) + " " + std::string(confirmationNoun(count));
}

}  // namespace ruzovired::LibraryConfirmation
