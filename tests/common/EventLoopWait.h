#pragma once

#include <chrono>
#include <functional>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>

#include "common/Patience.h"

namespace ruzovired::testing {

// Turns the Qt event loop until the condition holds or the deadline passes (by default only CTest's
// timeout ends the wait); the result is the condition's last answer.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds deadline = kPatience) {
    QDeadlineTimer deadlineTimer(deadline);
    while (!condition()) {
        if (deadlineTimer.hasExpired()) {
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
