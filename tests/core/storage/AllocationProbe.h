#pragma once

#include <cstddef>

namespace ruzovired::testing {

// Records the largest single operator new request made on this thread while a probe is alive; this
// test program replaces the global operator new to see them.
class AllocationProbe {
  public:
    AllocationProbe();
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;

    std::size_t largestRequest() const;
};

}  // namespace ruzovired::testing
