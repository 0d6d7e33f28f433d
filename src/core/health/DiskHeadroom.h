#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace ruzovired {

class DiskInput;

// The free and total space of the volume that holds the recordings.
struct DiskHeadroom {
    // Space an unprivileged user may still fill.
    std::int64_t availableBytes = 0;
    std::int64_t capacityBytes = 0;

    bool operator==(const DiskHeadroom&) const = default;

    // The volume of `path`, or unknown when it cannot be read.
    static DiskInput measure(const std::filesystem::path& path);
    // The bytes a meeting of that length takes: ⌈max(seconds, 0) × 8000⌉.
    static std::int64_t estimatedBytes(double meetingSeconds);

    // available ÷ capacity; 0 when the capacity is 0 or less.
    double freeFraction() const;
};

// The measured headroom of the recordings volume, or unknown when reading it failed.
class DiskInput {
  public:
    static DiskInput measured(DiskHeadroom headroom) { return DiskInput(headroom); }
    static DiskInput unknown() { return DiskInput(std::nullopt); }

    const std::optional<DiskHeadroom>& headroom() const { return headroom_; }
    bool isUnknown() const { return !headroom_.has_value(); }

    bool operator==(const DiskInput&) const = default;

  private:
    explicit DiskInput(std::optional<DiskHeadroom> headroom) : headroom_(headroom) {}

    std::optional<DiskHeadroom> headroom_;
};

// How much free space the pre-meeting check asks for.
namespace DiskHealthThresholds {

inline constexpr std::int64_t reminderFloorBytes = 100000000;
inline constexpr double assumedMeetingSeconds = 3600;

}  // namespace DiskHealthThresholds

}  // namespace ruzovired
