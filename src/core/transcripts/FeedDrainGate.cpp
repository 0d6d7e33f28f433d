/*
 * Two flags under one mutex decide who may drain: stopped_ is never cleared, while draining_ is
 * cleared by Leaving's destructor, even when a drain throws.
 */
#include "transcripts/FeedDrainGate.h"

namespace ruzovired {

void FeedDrainGate::shutDown() {
    const std::lock_guard guard(mutex_);
    stopped_ = true;
}

bool FeedDrainGate::shouldStop(const std::stop_token& stop) const {
    if (stop.stop_requested()) {
        return true;
    }
    const std::lock_guard guard(mutex_);
    return stopped_;
}

FeedDrainGate::Leaving::~Leaving() {
    const std::lock_guard guard(gate_.mutex_);
    gate_.draining_ = false;
}

}  // namespace ruzovired
