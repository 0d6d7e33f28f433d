/*
 * Turns a small subset of markdown into runs of plain and strong text, and turns those runs back
 * into a string or HTML. Parsing takes two passes: links are reduced to their text first, then the
 * result is split at each "**". If either pass meets a mark it cannot pair, the original input
 * comes back as one plain run.
 */
#include "halo/cards/shared/Emphasis.h"

#include <optional>

namespace ruzovired {

namespace {

// The text with every "[text](link)" replaced by its text; nothing when a "[" is not followed by
// its "](" and ")".
std::optional<std::string> emphasisWithoutLinks(std::string_view markdown) {
    std::string out;
    std::size_t at = 0;
    while (at < markdown.size()) {
        const auto open = markdown.find('[', at);
        if (open == std::string_view::npos) {
            out += markdown.substr(at);
            break;
        }
        const auto middle = markdown.find("](", open + 1);
        if (middle == std::string_view::npos) {
            return std::nullopt;
        }
        const auto close = markdown.find(')', middle + 2);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        // For "see [doc](u) now" the marks are at 4, 8 and 11: this appends "see ", the next line
        // appends "doc", and the scan resumes at 12.
        out += markdown.substr(at, open - at);
        out += markdown.substr(open + 1, middle - open - 1);
        at = close + 1;
    }
    return out;
}

}  // namespace

EmphasisedText emphasised(std::string_view markdown) {
    const auto unlinked = emphasisWithoutLinks(markdown);
    if (!unlinked) {
        return {{std::string(markdown), false}};
    }
    EmphasisedText runs;
    std::size_t at = 0;
    bool strong = false;
    while (true) {
        const auto mark = unlinked->find("**", at);
        // Neighbouring marks, or a mark at either end, give an empty piece, which adds no run.
        // Empty input therefore gives an empty list.
        const auto piece = unlinked->substr(at, mark == std::string::npos ? std::string::npos : mark - at);
        if (!piece.empty()) {
            runs.push_back({piece, strong});
        }
        if (mark == std::string::npos) {
            break;
        }
        // Each mark flips the state, so "a **b** c" gives "a " plain, "b" strong and " c" plain.
        strong = !strong;
        at = mark + 2;
    }
    // Still strong at the end means an odd number of marks. The untouched input is returned, so
    // its links keep their brackets too.
    if (strong) {
        return {{std::string(markdown), false}};
    }
    return runs;
}

std::string plainText(const EmphasisedText& text) {
    std::string out;
    for (const auto& run : text) {
        out += run.text;
    }
    return out;
}

QString emphasisedHtml(const EmphasisedText& text) {
    QString html;
    for (const auto& run : text) {
        const QString escaped = QString::fromStdString(run.text).toHtmlEscaped();
        html += run.strong ? QStringLiteral("<b>") + escaped + QStringLiteral("</b>") : escaped;
    }
    return html;
}

}  // namespace ruzovired
