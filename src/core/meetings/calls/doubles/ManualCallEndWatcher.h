#pragma once

#include <mutex>

#include "meetings/calls/CallEndWatching.h"

namespace ruzovired {

// Test double: answers the far side the test sets and counts starts and stops.
class ManualCallEndWatcher final : public CallEndWatching {
  public:
    void start() override;
    void stop() override;
    FarSide farSide() const override;

    void setFarSide(FarSide farSide);
    int startCount() const;
    int stopCount() const;

  private:
    mutable std::mutex mutex_;
    FarSide farSide_ = FarSide::unknown;
    int startCount_ = 0;
    int stopCount_ = 0;
};

}  // namespace ruzovired
