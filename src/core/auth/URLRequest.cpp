/*
 * Looks up and sets request headers in a plain list, matching names without regard to case through
 * sameName(), so setHeader() adds no second entry for a name already present.
 */
#include "auth/URLRequest.h"

#include <algorithm>
#include <cctype>

namespace ruzovired {

namespace {

// std::tolower needs a value that fits an unsigned char, hence the parameter types of the
// comparison.
bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

void URLRequest::setHeader(std::string_view name, std::string_view value) {
    const auto found = std::find_if(headers.begin(), headers.end(),
                                    [&](const Header& h) { return sameName(h.first, name); });
    if (found == headers.end()) {
        headers.emplace_back(name, value);
        return;
    }
    // The entry keeps its place but takes the new spelling: accept set after Accept leaves one
    // header, named accept.
    found->first = name;
    found->second = value;
}

std::optional<std::string> URLRequest::header(std::string_view name) const {
    const auto found = std::find_if(headers.begin(), headers.end(),
                                    [&](const Header& h) { return sameName(h.first, name); });
    if (found == headers.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace ruzovired
