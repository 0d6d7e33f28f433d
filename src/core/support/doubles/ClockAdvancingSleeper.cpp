/*
 * Replaces real waiting with a step of a shared manual clock. The mutex guards only the list of
 * requests and is released before the clock moves.
 */
#include "support/doubles/ClockAdvancingSleeper.h"

#include <stdexcept>
#include <utility>

namespace ruzovired {

ClockAdvancingSleeper::ClockAdvancingSleeper(std::shared_ptr<ManualClock> clock) : clock_(std::move(clock)) {
    if (!clock_) {
        throw std::invalid_argument("ClockAdvancingSleeper needs a clock");
    }
}

bool ClockAdvancingSleeper::sleep(double seconds, std::stop_token stop) {
    {
        std::lock_guard lock(mutex_);
        // Recorded before the stop check, so a refused wait is listed too.
        requests_.push_back(seconds);
    }
    if (stop.stop_requested()) {
        return false;
    }
    clock_->advance(seconds);
    return true;
}

std::vector<double> ClockAdvancingSleeper::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

}  // namespace ruzovired
