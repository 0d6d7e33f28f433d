#pragma once

#include <chrono>
#include <optional>

namespace ruzovired {

// When the server registered this device and last saw it, as far as known.
struct DeviceDates {
    std::optional<std::chrono::system_clock::time_point> registeredAt;
    std::optional<std::chrono::system_clock::time_point> lastSeenAt;

    friend bool operator==(const DeviceDates&, const DeviceDates&) = default;
};

}  // namespace ruzovired
