#pragma once

#include <string_view>

namespace ruzovired {

// An identity matches a known one when it is equal to it, or is it followed by "." and more; a
// shorter or merely longer text never matches. Case-sensitive: callers fold case themselves.
inline bool identityMatches(std::string_view identity, std::string_view known) {
    if (!identity.starts_with(known)) {
        return false;
    }
    return identity.size() == known.size() || identity[known.size()] == '.';
}

}  // namespace ruzovired
