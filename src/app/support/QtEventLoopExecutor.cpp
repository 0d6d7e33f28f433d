/*
 * Posts each task to the application object as a queued call, so post() returns before the task
 * runs, even when called on the main thread.
 */
#include "support/QtEventLoopExecutor.h"

#include <utility>

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

namespace ruzovired {

void QtEventLoopExecutor::post(std::function<void()> task) {
    auto* application = QCoreApplication::instance();
    if (!application) {
        return;
    }
    QMetaObject::invokeMethod(application, std::move(task), Qt::QueuedConnection);
}

QtEventLoopExecutor& QtEventLoopExecutor::main() {
    static QtEventLoopExecutor executor;
    return executor;
}

}  // namespace ruzovired
