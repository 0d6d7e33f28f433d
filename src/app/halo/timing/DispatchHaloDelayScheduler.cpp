#include "halo/timing/DispatchHaloDelayScheduler.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include <QtCore/QTimer>

namespace ruzovired {

DispatchHaloDelayScheduler::DispatchHaloDelayScheduler() = default;

DispatchHaloDelayScheduler::~DispatchHaloDelayScheduler() = default;

void DispatchHaloDelayScheduler::schedule(double seconds, std::function<void()> action) {
    cancel();
    const double nanoseconds = std::isfinite(seconds) ? std::max(seconds, 0.0) * 1e9 : 0.0;
    const auto wait = std::chrono::nanoseconds(static_cast<qint64>(std::ceil(std::min(nanoseconds, 9.0e18))));
    deadline_ = QDeadlineTimer(wait, Qt::PreciseTimer);
    action_ = std::move(action);
    timer_ = std::make_unique<QTimer>();
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    // The timer is the context of its own connection: once it is destroyed nothing is delivered.
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { fire(); });
    arm();
}

void DispatchHaloDelayScheduler::arm() {
    // Whole milliseconds rounded up, so the timer itself never wakes before the deadline.
    const auto left = std::chrono::nanoseconds(deadline_.remainingTimeNSecs());
    timer_->start(std::chrono::ceil<std::chrono::milliseconds>(std::max(left, std::chrono::nanoseconds(0))));
}

void DispatchHaloDelayScheduler::fire() {
    if (!deadline_.hasExpired()) {
        arm();
        return;
    }
    // The fired timer and the action stay until the next schedule or cancel; copied so an action
    // that schedules or cancels on this scheduler does not destroy itself while it runs.
    auto action = action_;
    if (action) {
        action();
    }
}

void DispatchHaloDelayScheduler::cancel() {
    if (timer_) {
        timer_->stop();
        // The action may be the caller (cancel from inside it): the timer goes on the next turn.
        timer_.release()->deleteLater();
    }
    action_ = nullptr;
}

}  // namespace ruzovired
