/*
 * Formats seconds as clock text, leaving the leading unit unpadded: 65 gives 1:05, 3599 gives
 * 59:59 and 3600 gives 1:00:00.
 */
#include "health/ElapsedFormatter.h"

#include <algorithm>

#include <fmt/format.h>

namespace ruzovired::ElapsedFormatter {

std::string string(std::int64_t seconds) {
    const std::int64_t total = std::max<std::int64_t>(seconds, 0);
    if (total < 3600) {
        return fmt::format("{}:{:02}", total / 60, total % 60);
    }
    return fmt::format("{}:{:02}:{:02}", total / 3600, total / 60 % 60, total % 60);
}

}  // namespace ruzovired::ElapsedFormatter
