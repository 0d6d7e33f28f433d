#pragma once

#include <string>
#include <vector>

#include "support/JsonNesting.h"

namespace ruzovired::testing {

// A text that nests deeper than any reader of JSON from a file or the network accepts, and what to
// call it in a failed expectation.
struct TooDeepJson {
    std::string name;
    std::string text;
};

// Arrays one inside the other: one level past the limit once placed inside an object or array.
inline std::string nestedPastTheLimit() {
    return std::string(kDocumentNestingLimit, '[') + std::string(kDocumentNestingLimit, ']');
}

// Every reader must refuse both: eight million unclosed brackets (which cost the JSON library's own
// parser about a gigabyte and twenty seconds), and `readable` (the text of a non-empty object or
// array the reader accepts) with a first member nested past the limit, which the library's parser
// reads without complaint.
inline std::vector<TooDeepJson> tooDeepVersionsOf(const std::string& readable) {
    const std::string member = (readable.front() == '{' ? "\"nested\":" : "") + nestedPastTheLimit() + ",";
    return {
        {"eight million unclosed brackets", std::string(8'000'000, '[')},
        {"a readable document with a member nested past the limit",
         readable.substr(0, 1) + member + readable.substr(1)},
    };
}

}  // namespace ruzovired::testing
