#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ruzovired {

// The number of user-perceived characters (extended grapheme clusters) of UTF-8 text.
std::size_t graphemeCount(std::string_view utf8);

// The first `count` user-perceived characters of UTF-8 text (all of it when it has fewer).
std::string firstGraphemes(std::string_view utf8, std::size_t count);

// Full Unicode case mappings ("ß" becomes "SS"), the same whatever the process or user locale.
// Bytes that are not UTF-8 come back as U+FFFD.
std::string uppercased(std::string_view utf8);
std::string lowercased(std::string_view utf8);

// The text without the characters of the Unicode White_Space property (spaces, tabs, line breaks,
// no-break and ideographic spaces, ...) at either end.
std::string trimWhitespace(std::string_view utf8);

// The text without ASCII spaces, tabs and line breaks at either end: for machine-written values
// (XML character data, base64 lines) where other white space would be part of the value.
std::string_view trimAsciiWhitespace(std::string_view text);

// The text with A-Z mapped to a-z and every other byte unchanged, whatever the process locale.
std::string asciiLowercase(std::string text);

}  // namespace ruzovired
