#pragma once

#include <optional>
#include <string_view>

namespace ruzovired {

// The versioned sentence that tells the user what happens to a recording. Recording
// authorizations and consent decisions carry the version the user was shown.
struct DisclosureText {
    static constexpr int version = 3;

    // The current disclosure without its consent sentence.
    static constexpr std::string_view shortForm =
        "Recordings are saved on your computer. To transcribe them, Orvik sends the audio to its servers "
        "and its transcription provider, and deletes it when transcription finishes.";
    static constexpr std::string_view panelStandingBody = shortForm;
    // Markdown: the consent sentence in bold, then `shortForm`.
    static constexpr std::string_view consentGateMarkdown =
        "**Make sure you have consent before recording.** Recordings are saved on your computer. To "
        "transcribe them, Orvik sends the audio to its servers and its transcription provider, and "
        "deletes it when transcription finishes.";
    // Markdown shown while this computer records: the headline in bold, then `panelStandingBody`.
    static constexpr std::string_view panelStanding =
        "**This computer is recording.** Recordings are saved on your computer. To transcribe them, Orvik "
        "sends the audio to its servers and its transcription provider, and deletes it when "
        "transcription finishes.";

    // The text of a version; nothing for a version that never existed.
    static std::optional<std::string_view> text(int version);
};

}  // namespace ruzovired
