#pragma once

#include <string_view>

// What crash reporting collects, stated once so that nothing adds more without changing it here.
namespace ruzovired::CrashReporting {

inline constexpr bool processMemoryReportingEnabled = false;
inline constexpr bool thirdPartyCrashSDKEnabled = false;
inline constexpr std::string_view configurationSummary =
    "Crash reports do not include process memory. Audio buffers are never uploaded via crash telemetry.";

}  // namespace ruzovired::CrashReporting
