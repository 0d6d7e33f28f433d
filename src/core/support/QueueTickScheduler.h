#pragma once

#include <string>

#include "support/DispatchHealthTickScheduler.h"
#include "support/OwnedSerialQueue.h"

namespace ruzovired {

// A dispatch tick scheduler on a serial queue of its own.
class QueueTickScheduler final : public HealthTickScheduler {
  public:
    QueueTickScheduler(std::string label, double leewaySeconds)
        : queue_(std::move(label)), scheduler_(*queue_, leewaySeconds) {}

    void start(double interval, std::function<void()> body) override {
        scheduler_.start(interval, std::move(body));
    }
    void stop() override { scheduler_.stop(); }

  private:
    OwnedSerialQueue queue_;
    DispatchHealthTickScheduler scheduler_;
};

}  // namespace ruzovired
