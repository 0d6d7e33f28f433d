#pragma once

#include <chrono>

namespace ruzovired {

// The clock the open status menu's views read: the moment the menu was built and whether it
// advances every second while the menu shows. A plain value.
struct HaloMenuClock {
    using Instant = std::chrono::system_clock::time_point;
    Instant now{};
    bool ticking = false;
    bool operator==(const HaloMenuClock&) const = default;
};

}  // namespace ruzovired
