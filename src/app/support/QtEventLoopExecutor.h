#pragma once

#include <functional>

#include "support/Executor.h"

namespace ruzovired {

// Runs tasks on the main thread's Qt event loop, each on a later turn, in the order posted. Safe
// to post from any thread; a task posted while no application object exists is dropped.
class QtEventLoopExecutor final : public Executor {
  public:
    void post(std::function<void()> task) override;

    // The process's one main-thread executor.
    static QtEventLoopExecutor& main();
};

}  // namespace ruzovired
