#include "menubar/HaloMenuStatus.h"

#include <cmath>

#include "support/Text.h"

namespace ruzovired {

std::string HaloMenuStatus::autoStopReason(const std::optional<std::string>& callAppName) {
    const std::string name = callAppName ? trimWhitespace(*callAppName) : std::string();
    return name.empty() ? "Meeting ended" : name + " call ended";
}

int HaloMenuStatus::autoStopSecondsLeft(Instant deadline, Instant now) {
    const double seconds = std::chrono::duration<double>(deadline - now).count();
    const double whole = std::ceil(seconds);
    return whole < 0 ? 0 : static_cast<int>(whole);
}

}  // namespace ruzovired
