#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>

#include "model/TimerFdScheduleAt.h"

namespace ruzovired {
namespace {

TEST(TimerFdScheduleAt, ATimeAlreadyPastFiresOnALaterTurnAndACancelledOrFutureOneDoesNot) {
    int argc = 1;
    char name[] = "test_app_model";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const auto schedule = TimerFdScheduleAt::schedule();
    const auto now = std::chrono::system_clock::now();
    int past = 0;
    int cancelled = 0;
    int future = 0;
    schedule(now - std::chrono::seconds(1), [&past] { ++past; });
    const auto cancel = schedule(now - std::chrono::seconds(1), [&cancelled] { ++cancelled; });
    const auto cancelFuture = schedule(now + std::chrono::hours(1), [&future] { ++future; });
    cancel();
    EXPECT_EQ(past, 0) << "nothing runs inline";

    QDeadlineTimer deadline(10'000);
    while (past == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();

    EXPECT_EQ(past, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(future, 0);
    // A timer still armed holds its notifier until it fires or is cancelled.
    cancelFuture();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace ruzovired
