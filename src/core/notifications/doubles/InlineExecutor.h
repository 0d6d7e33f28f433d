#pragma once

#include "support/Executor.h"

namespace ruzovired {

// Test double: runs each task at once on the posting thread.
class InlineExecutor final : public Executor {
  public:
    void post(std::function<void()> task) override { task(); }
};

}  // namespace ruzovired
