#pragma once

#include <functional>
#include <memory>

#include "meetings/MeetingPoller.h"

namespace ruzovired {

// The model's hold on one meeting poller: its loop, one immediate poll and the rows of the last
// poll. `handleWake` blocks its caller for one request and never runs on the main thread; the
// others return at once. Callbacks arrive on the poller's own thread.
class MeetingPolling {
  public:
    using EventCallback = MeetingPoller::EventCallback;
    using OutcomeCallback = MeetingPoller::OutcomeCallback;
    using Factory = std::function<std::shared_ptr<MeetingPolling>(std::shared_ptr<OrvikAPIClient> client,
                                                                  MeetingCache cache, EventCallback onEvent,
                                                                  OutcomeCallback onOutcome)>;

    virtual ~MeetingPolling() = default;
    // Starts the poll loop on a thread of the poller.
    virtual void start() = 0;
    // Ends the loop and waits for the poll in flight.
    virtual void stop() = 0;
    // Returns at once; from then on no poll touches the offline copy, so the caller may delete it.
    virtual void dropCache() = 0;
    virtual MeetingPoller::PollOutcome handleWake() = 0;
    virtual MeetingPoller::PollSnapshot pollSnapshot() const = 0;
};

}  // namespace ruzovired
