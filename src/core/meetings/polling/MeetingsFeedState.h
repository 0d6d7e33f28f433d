#pragma once

#include "meetings/MeetingPoller.h"

namespace ruzovired {

// Whether the feed has ever been accepted from the server and whether the last poll that said
// anything about the server failed, folded from the poller's outcomes. A plain value without a lock.
struct MeetingsFeedState {
    bool everPolled = false;
    bool isOffline = false;

    // Outcomes that tell nothing about the server (refusals and skips) leave the state as it is.
    void apply(const MeetingPoller::PollOutcome& outcome);

    bool operator==(const MeetingsFeedState&) const = default;
};

}  // namespace ruzovired
