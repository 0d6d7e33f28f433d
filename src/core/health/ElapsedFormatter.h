#pragma once

#include <cstdint>
#include <string>

namespace ruzovired {

// Elapsed recording time as clock text.
namespace ElapsedFormatter {

// "m:ss" below an hour, "h:mm:ss" from an hour on; negative seconds count as 0.
std::string string(std::int64_t seconds);

}  // namespace ElapsedFormatter

}  // namespace ruzovired
