#pragma once

#include <string>
#include <vector>

namespace ruzovired {

// The note after an update: the version and its lines, in order. A plain value.
struct HaloUpdatedNote {
    std::string version{};
    std::vector<std::string> lines{};

    bool operator==(const HaloUpdatedNote&) const = default;
};

}  // namespace ruzovired
