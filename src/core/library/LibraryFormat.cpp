#include "library/LibraryFormat.h"

namespace ruzovired::LibraryFormat {

std::string duration(std::int64_t seconds) {
    if (seconds < 0) {
        return "0 min";
    }
    if (seconds < 3600) {
        return std::to_string(seconds / 60) + " min";
    }
    const auto hours = seconds / 3600;
    const auto minutes = (seconds % 3600) / 60;
    if (minutes == 0) {
        return std::to_string(hours) + " hr";
    }
    return std::to_string(hours) + " hr " + std::to_string(minutes) + " min";
}

}  // namespace ruzovired::LibraryFormat
