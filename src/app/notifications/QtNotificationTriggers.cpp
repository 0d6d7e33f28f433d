/*
 * Keeps one Qt timer per identifier in a map, where erasing or replacing an entry destroys its
 * timer and with it the pending action.
 */
#include "notifications/QtNotificationTriggers.h"

#include <chrono>
#include <cmath>

namespace ruzovired {

void QtNotificationTriggers::arm(const std::string& identifier, double seconds,
                                 std::function<void()> action) {
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, [this, identifier, action = std::move(action)] {
        // The timer goes before the action runs: the action may arm the identifier again.
        auto done = std::move(timers_[identifier]);
        timers_.erase(identifier);
        // The timer owns this running lambda and its captures, so its deletion has to wait for the
        // event loop.
        done.release()->deleteLater();
        action();
    });
    // A negative delay counts as zero; 1.2346 seconds become 1235 ms.
    const auto milliseconds = std::llround(std::max(seconds, 0.0) * 1000.0);
    timer->start(std::chrono::milliseconds(milliseconds));
    timers_[identifier] = std::move(timer);
}

void QtNotificationTriggers::disarm(const std::string& identifier) {
    timers_.erase(identifier);
}

}  // namespace ruzovired
