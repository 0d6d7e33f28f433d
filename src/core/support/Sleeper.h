#pragma once

#include <stop_token>

namespace ruzovired {

// Waits between retries and polls, so tests can wait without waiting.
class Sleeper {
  public:
    virtual ~Sleeper() = default;
    // Returns true after the full wait, false when a stop was requested before or during it.
    virtual bool sleep(double seconds, std::stop_token stop) = 0;
};

}  // namespace ruzovired
