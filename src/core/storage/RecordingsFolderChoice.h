#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ruzovired {

// The folder the user chose for recordings, as the preferences keep it. The path is the choice: a
// folder that is moved or renamed afterwards is not followed. A bookmark found in the preferences is
// kept as it was stored and plays no part in resolution.
struct RecordingsFolderChoice {
    std::string path;
    std::optional<std::vector<std::uint8_t>> bookmark;

    // The choice of a folder the user picked; it never carries a bookmark.
    static RecordingsFolderChoice fromURL(const std::filesystem::path& folder) {
        return {folder.string(), {}};
    }

    bool operator==(const RecordingsFolderChoice&) const = default;
};

}  // namespace ruzovired
