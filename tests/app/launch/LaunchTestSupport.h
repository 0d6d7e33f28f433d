#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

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

// Turns the event loop until the condition holds; whether it held. Without a limit it waits as long
// as CTest lets the test run: a loaded machine is slow, not wrong, and a wait of the test's own that
// ends sooner would fail it for that. Conditions that can see a failure say so themselves. A wait
// that goes on prints what `stillWaiting` answers every five minutes, so that a run CTest ends shows
// what the test was waiting on.
inline bool turnLoopUntil(const std::function<bool()>& condition,
                          std::optional<std::chrono::milliseconds> limit = std::nullopt,
                          const std::function<std::string()>& stillWaiting = {}) {
    launchTestApplication();
    const QDeadlineTimer deadline = limit ? QDeadlineTimer(*limit) : QDeadlineTimer(QDeadlineTimer::Forever);
    QDeadlineTimer nextReport(std::chrono::minutes(5));
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        if (stillWaiting && nextReport.hasExpired()) {
            std::cerr << "still waiting: " << stillWaiting() << std::endl;
            nextReport.setRemainingTime(std::chrono::minutes(5));
        }
        // Waits for the next event, or a short while for threads and child processes of the test.
        QEventLoop turn;
        QTimer::singleShot(10, &turn, &QEventLoop::quit);
        turn.exec();
    }
    return true;
}

}  // namespace ruzovired::testing
