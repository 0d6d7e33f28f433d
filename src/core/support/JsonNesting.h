#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ruzovired {

// How deep arrays and objects (JSON) or arrays and dictionaries (property lists) read from a file or
// the network may nest. No file or answer of this system nests beyond a handful of levels; this
// leaves wide room while keeping every recursive walk over a document (writing it out, comparing,
// copying) shallow.
inline constexpr std::size_t kDocumentNestingLimit = 64;

// Whether arrays and objects in the text nest deeper than kDocumentNestingLimit. Looks at brackets
// outside strings only; says nothing about whether the text is JSON.
bool nestsTooDeep(std::string_view text);

// The one way JSON from a file or the network is read: the document, or a discarded value when the
// text is not JSON or nests deeper than kDocumentNestingLimit. Never throws for bad input.
inline nlohmann::json parseBoundedJson(std::string_view text) {
    if (nestsTooDeep(text)) {
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    return nlohmann::json::parse(text, nullptr, false);
}

}  // namespace ruzovired
