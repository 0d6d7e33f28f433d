/*
 * Converts stop reasons to and from text; the reverse lookup compares against the forward one, so
 * each spelling lives in a single switch.
 */
#include "settings/AutoStopReason.h"

namespace ruzovired {

std::string_view rawValue(AutoStopReason reason) {
    switch (reason) {
        case AutoStopReason::callEnded:
            return "callEnded";
        case AutoStopReason::meetingOver:
            return "meetingOver";
    }
    // Reached only by a value outside the enumerators.
    return "callEnded";
}

std::optional<AutoStopReason> autoStopReasonFromRawValue(std::string_view raw) {
    for (auto reason : {AutoStopReason::callEnded, AutoStopReason::meetingOver}) {
        if (rawValue(reason) == raw) {
            return reason;
        }
    }
    return std::nullopt;
}

}  // namespace ruzovired
