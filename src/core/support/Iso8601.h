#pragma once

#include <chrono>
#include <string>

namespace ruzovired {

// "2025-03-05T14:07:09.123Z": UTC, milliseconds (rounded down), "Z".
std::string formatIso8601Millis(std::chrono::system_clock::time_point time);

}  // namespace ruzovired
