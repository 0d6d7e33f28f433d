/*
 * Queues closures on Qt's event loop, even when posted from the context's own thread.
 */
#include "model/QtMainExecutor.h"

#include <QMetaObject>

namespace ruzovired {

void QtMainExecutor::post(std::function<void()> task) {
    QObject* context = context_.data();
    if (!context)
        return;
    QMetaObject::invokeMethod(context, std::move(task), Qt::QueuedConnection);
}

}  // namespace ruzovired
