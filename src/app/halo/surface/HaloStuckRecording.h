#pragma once

#include <cstdint>

#include "library/LibraryRow.h"

namespace ruzovired {

// A recording whose upload is stuck, with how many are. A plain value.
struct HaloStuckRecording {
    LibraryRow row;
    std::int64_t failedCount = 0;

    bool operator==(const HaloStuckRecording&) const = default;
};

}  // namespace ruzovired
