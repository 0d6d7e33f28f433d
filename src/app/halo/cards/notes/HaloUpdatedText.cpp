/*
 * Builds the update note's words and decides between its two layouts.
 */
#include "halo/cards/notes/HaloUpdatedText.h"

namespace ruzovired::HaloUpdatedText {

std::string headline(const std::string& version) {
    return "Orvik updated to " + version;
}

std::string accessibilityLabel(const HaloUpdatedNote& note) {
    // Each piece brings its separator in front, so nothing trails: headline H with lines A and B
    // reads "H. What’s new. A. B".
    std::string label = headline(note.version);
    if (note.lines.empty()) {
        return label;
    }
    label += ". What\u2019s new";
    for (const auto& line : note.lines) {
        label += ". " + line;
    }
    return label;
}

bool showsCard(const HaloUpdatedNote& note) {
    return !note.lines.empty();
}

}  // namespace ruzovired::HaloUpdatedText
