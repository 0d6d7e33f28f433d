#include "support/SystemSleeper.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ruzovired {
namespace {

// Far enough for any real wait, near enough that adding it to the clock cannot overflow.
constexpr double kLongestWait = 1e9;

}  // namespace

bool SystemSleeper::sleep(double seconds, std::stop_token stop) {
    if (stop.stop_requested()) {
        return false;
    }
    double bounded = seconds >= 0.0 ? std::min(seconds, kLongestWait) : 0.0;  // NaN waits nothing
    auto wait = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(bounded));
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_for(lock, stop, wait, [] { return false; });
    return !stop.stop_requested();
}

}  // namespace ruzovired
