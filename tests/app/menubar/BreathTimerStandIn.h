#pragma once

#include <chrono>

#include "menubar/BreathDriver.h"

namespace ruzovired::testing {

// Stands in for the breathing's timer over `span` of an injected clock: moves `now` on by each
// wait the driver sets and fires its step, for as long as the timer runs. Returns the firings.
inline int breatheFor(BreathDriver& driver, MenuBarIcon::Instant& now, std::chrono::milliseconds span) {
    const auto end = now + span;
    int firings = 0;
    while (driver.timerRunning() && now + driver.nextStepIn() <= end) {
        now += driver.nextStepIn();
        driver.tick();
        ++firings;
    }
    return firings;
}

}  // namespace ruzovired::testing
