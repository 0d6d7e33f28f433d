/*
 * Works out the poller's waiting times from its arguments alone: a back-off range that doubles
 * with each failure up to a cap, and a regular interval that depends on whether a meeting starts
 * soon.
 */
#include "meetings/polling/PollSchedule.h"

#include <algorithm>
#include <cmath>

namespace ruzovired {

PollSchedule::Range PollSchedule::backoffRange(std::int64_t consecutiveFailures) {
    // The exponent is capped so that the power never overflows.
    const auto exponent = static_cast<int>(std::clamp<std::int64_t>(consecutiveFailures, 0, 16));
    // One failure gives an upper bound of 60 s, four give 480, and five would give 960 but are
    // capped at 900. A count of zero or less gives 30, equal to the lower bound.
    const double upper =
        std::max(std::min(backoffFloor * std::ldexp(1.0, exponent), backoffCap), backoffFloor);
    return {backoffFloor, upper};
}

bool PollSchedule::isNear(const std::vector<RuzoviredMeeting>& meetings, RuzoviredMeeting::Instant now) {
    return std::any_of(meetings.begin(), meetings.end(), [now](const RuzoviredMeeting& meeting) {
        if (!meeting.startsAt) {
            return false;
        }
        // Fractional seconds keep the edges exact: 900 s ahead is near, 900.5 is not, and a
        // meeting starting right now or already begun is not.
        const std::chrono::duration<double> ahead = *meeting.startsAt - now;
        return ahead.count() > 0 && ahead.count() <= nearWindow;
    });
}

double PollSchedule::cadenceInterval(const std::vector<RuzoviredMeeting>& meetings,
                                     RuzoviredMeeting::Instant now) {
    return isNear(meetings, now) ? nearInterval : farInterval;
}

}  // namespace ruzovired
