#pragma once

#include <chrono>
#include <string>

namespace ruzovired {

// What the auto-stop note shows at one moment: the seconds left until the stop is final (rounded up,
// never below 0), the countdown bar's share of its width (a tenth a second, full from 10 s up) and
// the Undo button's words. Plain functions; the note never ends itself at 0.
namespace HaloAutoStopCountdown {

using Instant = std::chrono::system_clock::time_point;

inline constexpr double kBarSeconds = 10;

long long secondsLeft(Instant deadline, Instant at);
double barFraction(long long secondsLeft);
// "10s".
std::string countText(long long secondsLeft);
// "Undo, 3 seconds left" (the same words for 1).
std::string undoLabel(long long secondsLeft);
// "Recording stopped. " and the reason.
std::string spokenLabel(const std::string& reason);

}  // namespace HaloAutoStopCountdown

}  // namespace ruzovired
