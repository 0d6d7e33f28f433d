#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ruzovired {

// The recordings library's texts: the list, its rows, the export chooser, the Storage pane and the
// library's error lines. Fixed English; a count of exactly 1 takes the singular, every other count
// the plural. Pure, safe on any thread.
namespace LibraryCopy {

inline constexpr std::string_view windowTitle = "Recordings on this computer";
inline constexpr std::string_view deviceLossLine =
    "These files exist only on this computer. If you lose it, Orvik keeps the notes but not the recordings.";
inline constexpr std::string_view neverDeletedLine = "Recordings are never deleted automatically.";
inline constexpr std::string_view emptyTitle = "No recordings on this computer";
inline constexpr std::string_view emptyDetail =
    "Nothing recorded yet. Recordings are saved on this computer.";
inline constexpr std::string_view selectButton = "Select\u2026";
inline constexpr std::string_view cutoffMenuButton = "Delete older than\u2026";
// The title of the library's retry button, also the stuck-upload card's and notice's retry.
inline constexpr std::string_view retryUploadButton = "Retry upload";
inline constexpr std::string_view retryingUploadButton = "Retrying\u2026";
inline constexpr std::string_view deleteRowButton = "Delete\u2026";
inline constexpr std::string_view exportAudioButton = "Export audio\u2026";
inline constexpr std::string_view exportPanelPrompt = "Export";
inline constexpr std::string_view deleteRefusedWhileRecording =
    "That meeting is still being recorded. Nothing was deleted \u2014 stop the recording first, then delete "
    "it.";
inline constexpr std::string_view exportUnreadable =
    "Orvik could not read that recording's audio, so nothing was written.";
inline constexpr std::string_view exportFailedPrefix = "Could not export that recording: ";
inline constexpr std::string_view givenUpGenericReason = "Orvik gave up sending this recording";
inline constexpr std::string_view parkedElectionReason = "Orvik never answered which computer should send it";
inline constexpr std::string_view consentRecordGoneReason =
    "the meeting's consent record is no longer on this computer";
inline constexpr std::string_view remintRefusedReason =
    "Orvik can't re-link this recording to its meeting. Export it or delete it.";

std::string retentionLine(std::int64_t thresholdBytes);
std::string thresholdWarning(std::int64_t totalBytes, std::int64_t thresholdBytes);
std::string exportPanelMessage(std::string_view title);
std::string selectionSummary(std::int64_t count, std::int64_t bytes);
std::string deleteSelectionButton(std::int64_t count);
std::string partialDeleteLine(std::int64_t deleted, std::int64_t freedBytes, std::string_view reason);
// The reason line of an upload given up, read from the upload's last error text.
std::string givenUpReason(const std::optional<std::string>& lastError);
// The count before the first word "times" of a text, words being runs of letters and digits.
std::optional<std::int64_t> triesCount(std::string_view text);

}  // namespace LibraryCopy

}  // namespace ruzovired
