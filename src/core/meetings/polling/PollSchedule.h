#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "meetings/RuzoviredMeeting.h"

namespace ruzovired {

// When the meeting poller polls next: every minute while a meeting is about to start, every five
// minutes otherwise, a random back-off between 30 s and 15 min after failures, never two requests
// within 30 s. Constants and pure functions, safe from any thread; all times in seconds.
struct PollSchedule {
    // The bounds of one back-off draw, both included.
    struct Range {
        double lower = 0;
        double upper = 0;
        bool operator==(const Range&) const = default;
    };

    static constexpr double nearInterval = 60;
    static constexpr double farInterval = 300;
    static constexpr double nearWindow = 900;
    static constexpr double hardFloor = 30;
    static constexpr double backoffFloor = 30;
    static constexpr double backoffCap = 900;

    // [30, 30 × 2^min(n, 16)] capped at 900; callers ask only once a failure is counted.
    static Range backoffRange(std::int64_t consecutiveFailures);
    // Some meeting starts more than 0 and at most 900 s after `now`; rows without a start are passed over.
    static bool isNear(const std::vector<RuzoviredMeeting>& meetings, RuzoviredMeeting::Instant now);
    static double cadenceInterval(const std::vector<RuzoviredMeeting>& meetings,
                                  RuzoviredMeeting::Instant now);
};

}  // namespace ruzovired
