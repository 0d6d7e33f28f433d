#pragma once

#include <functional>

namespace ruzovired {

// Where a piece of core code runs its callbacks: the application hands in one that runs on the UI
// thread, tests one they drain by hand.
class Executor {
  public:
    virtual ~Executor() = default;
    virtual void post(std::function<void()> task) = 0;
};

}  // namespace ruzovired
