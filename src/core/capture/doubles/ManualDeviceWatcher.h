#pragma once

#include <exception>
#include <mutex>

#include "capture/DeviceWatching.h"

namespace ruzovired {

// Test double: counts starts and stops, can fail its start, and reports the statuses the test hands
// to emit().
class ManualDeviceWatcher final : public DeviceWatching {
  public:
    void observeStatus(StatusObserver observer) override;
    void startListening() override;
    void stopListening() override;

    // The error the next startListening() calls throw (after counting); null: they succeed.
    void failStartWith(std::exception_ptr error);
    // Calls the current observer, if any, outside the lock.
    void emit(const CaptureStatus& status);

    int startCount() const;
    int stopCount() const;
    bool isListening() const;
    bool hasObserver() const;

  private:
    mutable std::mutex mutex_;
    StatusObserver observer_;
    std::exception_ptr startError_;
    int startCount_ = 0;
    int stopCount_ = 0;
    bool listening_ = false;
};

}  // namespace ruzovired
