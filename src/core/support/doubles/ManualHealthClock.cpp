/*
 * Keeps a settable time behind a mutex, so that a test can move it while other threads read it.
 */
#include "support/doubles/ManualHealthClock.h"

namespace ruzovired {

double ManualHealthClock::now() const {
    return t();
}

double ManualHealthClock::t() const {
    std::lock_guard lock(mutex_);
    return t_;
}

void ManualHealthClock::setT(double t) {
    std::lock_guard lock(mutex_);
    t_ = t;
}

void ManualHealthClock::advance(double seconds) {
    std::lock_guard lock(mutex_);
    t_ += seconds;
}

}  // namespace ruzovired
