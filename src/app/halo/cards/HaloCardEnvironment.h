#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "notifications/rows/ZoneCalendar.h"

namespace ruzovired {

class AvatarImageCache;
class HaloDelayScheduler;

// What the cards read of the world besides their value: the wall clock, the calendar their clock
// times are shown in, one-shot timers for their own ticks and dwells, and the avatar cache. The
// production values read the system; tests and snapshots pass fixed ones. Main thread only.
struct HaloCardEnvironment {
    using Instant = std::chrono::system_clock::time_point;

    std::function<Instant()> wallNow;
    ZoneCalendar calendar;
    // A new one-shot timer for one card's use.
    std::function<std::shared_ptr<HaloDelayScheduler>()> makeScheduler;
    AvatarImageCache* avatars = nullptr;

    // The system clock, the session's zone, precise Qt timers and the shared avatar cache.
    static HaloCardEnvironment production();
};

}  // namespace ruzovired
