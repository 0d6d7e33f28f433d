/*
 * Turns poll signals and server answers into one switch state; the status overload maps answers to
 * signals for the other.
 */
#include "consent/KillSwitchState.h"

namespace ruzovired {

bool KillSwitchState::observe(KillSwitchSignal signal, Instant at) {
    const bool wasDisabled = isDisabled;
    switch (signal) {
        case KillSwitchSignal::disabled:
            isDisabled = true;
            // Refreshed on repeats too, which return false.
            observedAt = at;
            break;
        case KillSwitchSignal::enabled:
            isDisabled = false;
            observedAt.reset();
            break;
        case KillSwitchSignal::silent:
            break;
    }
    return wasDisabled != isDisabled;
}

bool KillSwitchState::observe(std::optional<int> status, std::optional<std::string_view> code, Instant at) {
    // An absent optional never equals a value, so a 403 without a code changes nothing.
    if (status == 403 && code == disabledCode) {
        return observe(KillSwitchSignal::disabled, at);
    }
    if (status == 200) {
        return observe(KillSwitchSignal::enabled, at);
    }
    return false;
}

}  // namespace ruzovired
