#pragma once

#include <chrono>

namespace ruzovired {

// The main thread's periodic work steps on one grid of the monotonic clock (every multiple of this
// step since the clock's origin): the Halo's pulse puts a frame at each grid point and the health
// tick falls due on grid points, so the two share the main thread's wake instead of waking it
// apart.
inline constexpr std::chrono::milliseconds kMainLoopStepGrid{50};

}  // namespace ruzovired
