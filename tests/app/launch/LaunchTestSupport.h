#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <functional>

namespace ruzovired::testing {

// The one application object of the test program, made on first use (offscreen, no display).
inline QCoreApplication& launchTestApplication() {
    static int argc = 1;
    static char name[] = "test_app_launch";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application = QCoreApplication::instance() != nullptr
                                               ? QCoreApplication::instance()
                                               : new QCoreApplication(argc, argv);
    return *application;
}

// Turns the event loop until the condition holds or the generous limit passes; whether it held.
inline bool turnLoopUntil(const std::function<bool()>& condition,
                          std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    launchTestApplication();
    const QDeadlineTimer deadline(limit);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        // Waits for the next event, or a short while for threads and child processes of the test.
        QEventLoop turn;
        QTimer::singleShot(10, &turn, &QEventLoop::quit);
        turn.exec();
    }
    return true;
}

}  // namespace ruzovired::testing
