/*
 * Counts start and stop calls and answers the far side last set, unknown until then. Every member
 * takes the same mutex, so a test may set or read values while another thread uses the watcher.
 */
#include "meetings/calls/doubles/ManualCallEndWatcher.h"

namespace ruzovired {

void ManualCallEndWatcher::start() {
    std::lock_guard lock(mutex_);
    ++startCount_;
}

void ManualCallEndWatcher::stop() {
    std::lock_guard lock(mutex_);
    ++stopCount_;
}

CallEndWatching::FarSide ManualCallEndWatcher::farSide() const {
    std::lock_guard lock(mutex_);
    return farSide_;
}

void ManualCallEndWatcher::setFarSide(FarSide farSide) {
    std::lock_guard lock(mutex_);
    farSide_ = farSide;
}

int ManualCallEndWatcher::startCount() const {
    std::lock_guard lock(mutex_);
    return startCount_;
}

int ManualCallEndWatcher::stopCount() const {
    std::lock_guard lock(mutex_);
    return stopCount_;
}

}  // namespace ruzovired
