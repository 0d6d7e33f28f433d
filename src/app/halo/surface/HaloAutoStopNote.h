#pragma once

#include <chrono>

#include "settings/RecordingAutoStop.h"

namespace ruzovired {

// The note about an automatic stop, with undo until `deadline`. A plain value.
struct HaloAutoStopNote {
    RecordingAutoStop stop;
    std::chrono::system_clock::time_point deadline{};

    bool operator==(const HaloAutoStopNote&) const = default;
};

}  // namespace ruzovired
