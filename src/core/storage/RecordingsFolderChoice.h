#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ruzovired {

// The folder the user chose for recordings, as the preferences keep it. The bookmark is whatever the
// store recorded to find the folder again; a choice without one is resolved by its path alone.
struct RecordingsFolderChoice {
    std::string path;
    std::optional<std::vector<std::uint8_t>> bookmark;

    bool operator==(const RecordingsFolderChoice&) const = default;
};

}  // namespace ruzovired
