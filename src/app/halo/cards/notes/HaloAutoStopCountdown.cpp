/*
 * Turns a deadline and a moment into whole seconds, and those seconds into a bar share and words.
 */
#include "halo/cards/notes/HaloAutoStopCountdown.h"

#include <algorithm>
#include <cmath>

namespace ruzovired::HaloAutoStopCountdown {

long long secondsLeft(Instant deadline, Instant at) {
    // Rounding up holds 1 until the deadline itself: 2.1 s left gives 3, 0.4 s gives 1, a passed
    // deadline 0.
    const double seconds = std::chrono::duration<double>(deadline - at).count();
    return seconds <= 0 ? 0 : static_cast<long long>(std::ceil(seconds));
}

double barFraction(long long secondsLeft) {
    return std::min(static_cast<double>(secondsLeft) / kBarSeconds, 1.0);
}

std::string countText(long long secondsLeft) {
    return std::to_string(secondsLeft) + "s";
}

std::string undoLabel(long long secondsLeft) {
    return "Undo, " + std::to_string(secondsLeft) + " seconds left";
}

std::string spokenLabel(const std::string& reason) {
    return "Recording stopped. " + reason;
}

}  // namespace ruzovired::HaloAutoStopCountdown
