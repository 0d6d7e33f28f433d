/*
 * Maps a disclosure version to its wording, so the sentences of earlier versions stay available
 * beside the current one.
 */
#include "consent/DisclosureText.h"

namespace ruzovired {

std::optional<std::string_view> DisclosureText::text(int version) {
    switch (version) {
        case 1:
            return "Your recordings stay on your computer. Orvik transcribes them on its servers, then "
                   "deletes the upload \u2014 we keep no copy.";
        case 2:
            return "Make sure you have consent before recording. Your recordings stay on your computer. "
                   "Orvik transcribes them on its servers, then deletes the upload \u2014 we keep no copy.";
        // After the consent sentence this repeats shortForm word for word, so the two must agree.
        case 3:
            return "Make sure you have consent before recording. Recordings are saved on your computer. To "
                   "transcribe them, Orvik sends the audio to its servers and its transcription provider, "
                   "and deletes it when transcription finishes.";
        // Versions such as 0 or 4 end here; raising `version` needs a new case above.
        default:
            return std::nullopt;
    }
}

}  // namespace ruzovired
