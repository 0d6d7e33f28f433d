/*
 * Keeps a settable time behind a mutex, so that one thread can move it while others read it.
 */
#include "support/doubles/ManualCaptureClock.h"

namespace ruzovired {

double ManualCaptureClock::now() const {
    return t();
}

double ManualCaptureClock::t() const {
    std::lock_guard lock(mutex_);
    return t_;
}

void ManualCaptureClock::setT(double t) {
    std::lock_guard lock(mutex_);
    t_ = t;
}

void ManualCaptureClock::advance(double seconds) {
    std::lock_guard lock(mutex_);
    t_ += seconds;
}

}  // namespace ruzovired
