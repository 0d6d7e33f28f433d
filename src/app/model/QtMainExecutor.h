#pragma once

#include <QObject>
#include <QPointer>

#include "support/Executor.h"

namespace ruzovired {

// Runs posted closures on the thread of `context` (the application object: the main thread), in
// the order posted, one event-loop turn later. Safe to post from any thread; closures posted after
// the context is gone are dropped.
class QtMainExecutor final : public Executor {
  public:
    explicit QtMainExecutor(QObject* context) : context_(context) {}
    void post(std::function<void()> task) override;

  private:
    QPointer<QObject> context_;
};

}  // namespace ruzovired
