#pragma once

#include <functional>

namespace ruzovired {

// A repeating tick: the health tick, the device watcher's debounce and the microphone's re-attach
// tickers, call detection.
class HealthTickScheduler {
  public:
    virtual ~HealthTickScheduler() = default;
    // Calls the body every interval seconds, the first time one interval from now; replaces any
    // timer already running.
    virtual void start(double interval, std::function<void()> body) = 0;
    virtual void stop() = 0;
};

}  // namespace ruzovired
