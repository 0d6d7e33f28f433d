#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QtCore/QString>

namespace ruzovired {

// One stretch of text, strong (bold) or not.
struct EmphasisRun {
    std::string text;
    bool strong = false;

    bool operator==(const EmphasisRun&) const = default;
};

using EmphasisedText = std::vector<EmphasisRun>;

// Our reading of the two inline marks the application's texts use: "**bold**" and "[text](link)",
// whose link is dropped and whose text is kept. Text is never interpreted otherwise (no HTML, no
// other marks). When a mark cannot be paired (an odd number of "**", a "[" without its "](…)") the
// whole string is one plain run, marks and all. Pure functions, safe on any thread.
EmphasisedText emphasised(std::string_view markdown);
// The runs as they read.
std::string plainText(const EmphasisedText& text);
// The runs as rich text: each run HTML-escaped, strong runs in <b>; never a link.
QString emphasisedHtml(const EmphasisedText& text);

}  // namespace ruzovired
