/*
 * Folds each poll outcome into a copy of the state and publishes the copy only if it differs.
 */
#include "library/model/MeetingsFeedMonitor.h"

namespace ruzovired {

void MeetingsFeedMonitor::setState(MeetingsFeedState state) {
    state_ = state;
    emit changed();
}

void MeetingsFeedMonitor::apply(const MeetingPoller::PollOutcome& outcome) {
    auto next = state_;
    next.apply(outcome);
    if (next != state_) {
        setState(next);
    }
}

}  // namespace ruzovired
