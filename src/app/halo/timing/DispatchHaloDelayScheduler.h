#pragma once

#include <functional>
#include <memory>

#include <QtCore/QDeadlineTimer>

#include "halo/timing/HaloDelayScheduler.h"

class QTimer;

namespace ruzovired {

// The production scheduler: a single-shot precise Qt timer on the main thread's event loop against a
// monotonic deadline; a wake before the deadline re-arms for the rest. Destroying the scheduler
// destroys its timer, so a pending action then never runs. Main thread only, needs the event loop.
class DispatchHaloDelayScheduler final : public HaloDelayScheduler {
  public:
    DispatchHaloDelayScheduler();
    ~DispatchHaloDelayScheduler() override;
    DispatchHaloDelayScheduler(const DispatchHaloDelayScheduler&) = delete;
    DispatchHaloDelayScheduler& operator=(const DispatchHaloDelayScheduler&) = delete;

    void schedule(double seconds, std::function<void()> action) override;
    void cancel() override;

  private:
    void arm();
    void fire();

    std::unique_ptr<QTimer> timer_;
    QDeadlineTimer deadline_;
    std::function<void()> action_;
};

}  // namespace ruzovired
