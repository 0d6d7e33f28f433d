/*
 * Logs each requested length under a mutex and answers at once from the stop token, without any
 * real waiting.
 */
#include "support/doubles/ManualSleeper.h"

namespace ruzovired {

bool ManualSleeper::sleep(double seconds, std::stop_token stop) {
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(seconds);
    }
    return !stop.stop_requested();
}

std::vector<double> ManualSleeper::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

}  // namespace ruzovired
