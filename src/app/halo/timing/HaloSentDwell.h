#pragma once

#include <functional>
#include <memory>

#include "halo/timing/HaloDelayScheduler.h"

namespace ruzovired {

// The 4.0 s the sent receipt stays, on a scheduler of its own. Main thread only.
class HaloSentDwell {
  public:
    static constexpr double kSeconds = 4.0;

    explicit HaloSentDwell(std::shared_ptr<HaloDelayScheduler> scheduler)
        : scheduler_(std::move(scheduler)) {}

    void begin(std::function<void()> onElapsed) {
        scheduler_->cancel();
        scheduler_->schedule(kSeconds, std::move(onElapsed));
    }
    void cancel() { scheduler_->cancel(); }

  private:
    std::shared_ptr<HaloDelayScheduler> scheduler_;
};

}  // namespace ruzovired
