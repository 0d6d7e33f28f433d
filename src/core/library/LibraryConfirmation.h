#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ruzovired {

// The texts of the three confirmation sheets: delete recordings, delete a transcript, delete by age.
// A count of exactly 1 takes the singular, every other count the plural. Pure, any thread.
namespace LibraryConfirmation {

inline constexpr std::string_view noCopyLine =
    "Orvik does not hold a copy of the audio \u2014 these are the only recordings that still exist. Orvik "
    "also tries to remove a meeting it created just for a recording; notes and summaries already in "
    "Orvik are unaffected.";
inline constexpr std::string_view confirmButton = "Delete permanently";
inline constexpr std::string_view cancelButton = "Cancel";
inline constexpr std::string_view transcriptDeleteTitle = "Delete this transcript?";
inline constexpr std::string_view transcriptKeptLine =
    "The recording kept on this computer stays, and can be transcribed again.";
inline constexpr std::string_view transcriptConfirmButton = "Delete transcript";
inline constexpr std::string_view cutoffTitle = "Delete recordings older than\u2026";
inline constexpr std::string_view cutoffPrompt =
    "Choose a cut-off. Everything recorded before it is removed from this computer.";
inline constexpr std::string_view cutoffPickerLabel = "Delete recordings older than";

std::string title(std::int64_t count);
std::string irreversibleLine(std::int64_t bytes);
std::string transcriptsLine(std::int64_t count);
std::string transcriptIrreversibleLine(std::int64_t bytes);
// What the cut-off deletes and frees, or that it finds nothing to delete.
std::string cutoffImpact(std::int64_t count, std::int64_t bytes);
std::string cutoffButton(std::int64_t count);

}  // namespace LibraryConfirmation

}  // namespace ruzovired
