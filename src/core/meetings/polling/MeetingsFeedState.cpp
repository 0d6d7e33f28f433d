/*
 * Folds poll outcomes, one at a time, into two flags. A success sets everPolled, which later
 * failures leave set, whereas isOffline follows the latest success or failure.
 */
#include "meetings/polling/MeetingsFeedState.h"

#include <variant>

namespace ruzovired {

void MeetingsFeedState::apply(const MeetingPoller::PollOutcome& outcome) {
    using Outcome = MeetingPoller::PollOutcome;
    if (std::holds_alternative<Outcome::Polled>(outcome.value)) {
        everPolled = true;
        isOffline = false;
    } else if (std::holds_alternative<Outcome::Failed>(outcome.value) ||
               std::holds_alternative<Outcome::FailedFromCache>(outcome.value)) {
        isOffline = true;
    }
}

}  // namespace ruzovired
