#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace ruzovired {

// The file-system checks that decide whether a chosen recordings folder is used. Every field can be
// replaced so that resolution runs against a scripted file system; each may be called from any
// thread.
struct RecordingsFolderProbe {
    using Check = std::function<bool(const std::filesystem::path&)>;

    Check isDirectory;
    Check isWritable;
    Check isReadOnlyVolume;
    Check isLocalVolume;
    std::function<std::optional<std::filesystem::path>(const std::vector<std::uint8_t>& bookmark)>
        resolveBookmark;

    // The checks of this machine, reading mounts from "/proc/self/mountinfo".
    static RecordingsFolderProbe live();
};

}  // namespace ruzovired
