#pragma once

#include <cstddef>

namespace ruzovired::testing {

// Records the largest single operator new request made on this thread while a probe is alive; this
// test program replaces the global operator new to see them. Under clang's ThreadSanitizer the
// runtime owns operator new (a second definition does not link), so there the probe sees nothing
// and `available()` is false.
class AllocationProbe {
  public:
    static bool available();

    AllocationProbe();
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;

    std::size_t largestRequest() const;
};

}  // namespace ruzovired::testing
