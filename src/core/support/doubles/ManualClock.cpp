#include "support/doubles/ManualClock.h"

#include <cstdio>
#include <cstdlib>

namespace ruzovired {

double ManualClock::now() const {
    return t();
}

double ManualClock::t() const {
    std::lock_guard lock(mutex_);
    return t_;
}

void ManualClock::setT(double t) {
    std::lock_guard lock(mutex_);
    t_ = t;
}

void ManualClock::advance(double seconds) {
    // A clock that goes backwards (or becomes NaN) would break every reader's arithmetic.
    if (!(seconds >= 0.0)) {
        std::fprintf(stderr, "ManualClock::advance: negative step %f\n", seconds);
        std::abort();
    }
    std::lock_guard lock(mutex_);
    t_ += seconds;
}

}  // namespace ruzovired
