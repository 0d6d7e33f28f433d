#pragma once

#include <atomic>

namespace ruzovired {

// Set when a call-audio capture starts, and never cleared: from then on system-audio recording
// counts as granted, whatever else says so.
class StartedTapLatch {
  public:
    // The one latch of the process.
    static StartedTapLatch& shared();

    bool hasStarted() const { return started_.load(); }
    void noteStarted() { started_.store(true); }

  private:
    std::atomic<bool> started_{false};
};

}  // namespace ruzovired
