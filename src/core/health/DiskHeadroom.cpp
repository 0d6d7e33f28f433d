/*
 * Reads a volume's free and total bytes through statvfs and estimates a recording's size; a failed
 * call or a count too large for a signed 64-bit integer gives an unknown input instead of numbers.
 */
#include "health/DiskHeadroom.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ruzovired {
namespace {

// a × b, or nothing when it does not fit a signed 64-bit count.
std::optional<std::int64_t> product(unsigned long long a, unsigned long long b) {
    constexpr auto limit = static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
    // Dividing the limit tests the product before it can wrap; a zero b skips the division.
    if (b != 0 && a > limit / b) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(a * b);
}

}  // namespace

DiskInput DiskHeadroom::measure(const std::filesystem::path& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) {
        return DiskInput::unknown();
    }
    const auto available = product(info.f_bavail, info.f_frsize);
    const auto capacity = product(info.f_blocks, info.f_frsize);
    if (!available || !capacity) {
        return DiskInput::unknown();
    }
    return DiskInput::measured(DiskHeadroom{*available, *capacity});
}

std::int64_t DiskHeadroom::estimatedBytes(double meetingSeconds) {
    const double bytes = std::ceil(std::max(meetingSeconds, 0.0) * 8000);
    constexpr auto limit = static_cast<double>(std::numeric_limits<std::int64_t>::max());
    // As a double the limit rounds up to 2^63, so only values strictly below it can be cast; the
    // negated test also catches NaN.
    if (!(bytes < limit)) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(bytes);
}

double DiskHeadroom::freeFraction() const {
    if (capacityBytes <= 0) {
        return 0;
    }
    return static_cast<double>(availableBytes) / static_cast<double>(capacityBytes);
}

}  // namespace ruzovired
