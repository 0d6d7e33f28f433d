/*
 * Supplies the factory that builds a MeetingPoller with its production clock and wraps it as a
 * MeetingPolling.
 */
#include "model/MeetingPollerPolling.h"

#include "meetings/polling/ContinuousMonotonicClock.h"

namespace ruzovired {

MeetingPolling::Factory MeetingPollerPolling::factory() {
    // Captures nothing, so it can be called repeatedly; each call makes its own clock and poller.
    return [](std::shared_ptr<OrvikAPIClient> client, MeetingCache cache, EventCallback onEvent,
              OutcomeCallback onOutcome) -> std::shared_ptr<MeetingPolling> {
        auto poller = std::make_unique<MeetingPoller>(
            std::move(client), std::move(cache), std::make_shared<ContinuousMonotonicClock>(),
            MeetingPoller::WallClock{}, nullptr, MeetingPoller::Jitter{}, std::move(onEvent),
            std::move(onOutcome));
        return std::make_shared<MeetingPollerPolling>(std::move(poller));
    };
}

}  // namespace ruzovired
