#pragma once

#include <functional>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>

namespace ruzovired::testing {

// Turns the Qt event loop until the condition holds or the generous deadline passes; the result is
// the condition's last answer.
inline bool waitUntil(const std::function<bool()>& condition, int deadlineMs = 10'000) {
    QDeadlineTimer deadline(deadlineMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return condition();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

// Runs every event already posted (and those they post), without waiting for timers.
inline void drainPostedEvents() {
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

}  // namespace ruzovired::testing
