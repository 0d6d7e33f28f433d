#pragma once

#include <exception>
#include <functional>
#include <utility>
#include <variant>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

#include "support/BlockingWork.h"

namespace ruzovired {

// What a blocking call ended with: its value or the exception it threw.
template <typename Result>
using WorkerOutcome = std::variant<Result, std::exception_ptr>;

// Runs a blocking call on the service calls' own pool and hands its outcome to `apply` on the
// main thread, unless the receiver is gone by then. The call runs on the worker and must not touch
// the receiver; `apply` runs on the main thread only.
template <typename Receiver, typename Result>
void runOnWorker(Receiver* receiver, std::function<Result()> call,
                 std::function<void(Receiver&, WorkerOutcome<Result>)> apply) {
    QPointer<Receiver> self(receiver);
    QThreadPool& workers = blockingWorkPool(BlockingWork::serviceCalls);
    workers.start([self, call = std::move(call), apply = std::move(apply)] {
        auto outcome = [&]() -> WorkerOutcome<Result> {
            try {
                return call();
            } catch (...) {
                return std::current_exception();
            }
        }();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, apply, outcome = std::move(outcome)]() mutable {
                if (self) {
                    apply(*self, std::move(outcome));
                }
            },
            Qt::QueuedConnection);
    });
}

}  // namespace ruzovired
