#include "support/doubles/FakeMonotonicClock.h"

#include <cstdio>
#include <cstdlib>

namespace ruzovired {

double FakeMonotonicClock::now() const {
    std::lock_guard lock(lock_);
    return seconds_;
}

void FakeMonotonicClock::advance(double by) {
    // A clock that goes backwards (or becomes NaN) would break every reader's arithmetic.
    if (!(by >= 0.0)) {
        std::fprintf(stderr, "FakeMonotonicClock::advance: negative step %f\n", by);
        std::abort();
    }
    std::lock_guard lock(lock_);
    seconds_ += by;
}

}  // namespace ruzovired
