/*
 * Reduces a list of reasons to a traffic light by its overall severity, keeping the list for red
 * and amber.
 */
#include "health/PreMeetingCheckResult.h"

namespace ruzovired {

PreMeetingCheckResult PreMeetingCheckResult::evaluate(std::span<const HealthReason> reasons) {
    switch (severityOf(reasons)) {
        case HealthSeverity::red:
            return {Traffic::red, {reasons.begin(), reasons.end()}};
        case HealthSeverity::amber:
            return {Traffic::amber, {reasons.begin(), reasons.end()}};
        case HealthSeverity::green:
            break;
    }
    // Reasons passed in are dropped here, so green results compare equal.
    return {Traffic::green, {}};
}

}  // namespace ruzovired
