#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace ruzovired {

// A flow is built with every collaborator it needs or not at all: a missing one throws
// std::invalid_argument naming the flow and what it lacked.
template <typename Needed>
void requireCollaborator(std::string_view flow, const Needed& needed, std::string_view name) {
    if (!needed)
        throw std::invalid_argument(std::string(flow) + " needs " + std::string(name));
}

}  // namespace ruzovired
