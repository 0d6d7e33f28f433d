#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "support/Uuid.h"

namespace ruzovired {

// What one recording folder takes on disk.
struct DiskEntry {
    Uuid id;
    // The logical sizes of all regular files beneath the folder added up.
    std::int64_t bytes = 0;
    // The folder's birth time as the file system keeps it (not the recording's own createdAt);
    // absent on file systems that keep none.
    std::optional<std::chrono::system_clock::time_point> createdAt{};

    bool operator==(const DiskEntry&) const = default;
};

}  // namespace ruzovired
