#pragma once

#include <functional>
#include <memory>

#include "support/HealthTickScheduler.h"

namespace ruzovired {

class Executor;
class SerialQueue;

// Ticks timed on a serial queue. The body runs on that queue, or, when an executor is given (the
// application's main thread), is handed to it; a tick still waiting there when the next one comes is
// not doubled. After stop(), or once start() has replaced it, an old body is never called again.
// The queue and the executor must outlive the scheduler.
class DispatchHealthTickScheduler final : public HealthTickScheduler {
  public:
    DispatchHealthTickScheduler(SerialQueue& queue, double leewaySeconds);
    DispatchHealthTickScheduler(SerialQueue& timerQueue, Executor& bodyExecutor, double leewaySeconds);
    ~DispatchHealthTickScheduler() override;
    DispatchHealthTickScheduler(const DispatchHealthTickScheduler&) = delete;
    DispatchHealthTickScheduler& operator=(const DispatchHealthTickScheduler&) = delete;

    void start(double interval, std::function<void()> body) override;
    void stop() override;

    // The lateness the tick may have; a serial queue fires as soon as it can, so it is only kept.
    double leeway() const { return leeway_; }

    struct State;

  private:
    double leeway_;
    std::shared_ptr<State> state_;
};

}  // namespace ruzovired
