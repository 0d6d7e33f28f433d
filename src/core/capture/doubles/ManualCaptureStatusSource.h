#pragma once

#include <mutex>

#include "capture/CaptureStatusSource.h"

namespace ruzovired {

// Test double: reports the statuses the test hands to emit().
class ManualCaptureStatusSource final : public CaptureStatusSource {
  public:
    void observeStatus(StatusObserver observer) override;

    // Calls the current observer, if any, outside the lock.
    void emit(const CaptureStatus& status);
    bool hasObserver() const;

  private:
    mutable std::mutex mutex_;
    StatusObserver observer_;
};

}  // namespace ruzovired
