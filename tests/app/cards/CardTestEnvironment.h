#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "halo/cards/HaloCardEnvironment.h"
#include "halo/timing/doubles/ManualHaloDelayScheduler.h"

namespace ruzovired::testing {

// A card environment on a manual clock in UTC whose timers run only when a test fires them; it
// keeps every timer it handed out, in order.
struct CardTestEnvironment {
    using Instant = std::chrono::system_clock::time_point;

    Instant now = std::chrono::sys_days(std::chrono::year(2026) / 3 / 3) + std::chrono::hours(13);
    std::vector<std::shared_ptr<ManualHaloDelayScheduler>> timers;

    HaloCardEnvironment environment() {
        return {[this] { return now; }, *ZoneCalendar::named("UTC"),
                [this]() -> std::shared_ptr<HaloDelayScheduler> {
                    timers.push_back(std::make_shared<ManualHaloDelayScheduler>());
                    return timers.back();
                },
                nullptr};
    }
};

}  // namespace ruzovired::testing
