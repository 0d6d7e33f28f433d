#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace ruzovired {

// Where the floating panel sits: one of the fixed places, or custom, where each display's own
// anchor applies.
enum class HaloPosition { topCentre, topLeft, topRight, custom };

inline constexpr std::array<HaloPosition, 4> kAllHaloPositions = {
    HaloPosition::topCentre, HaloPosition::topLeft, HaloPosition::topRight, HaloPosition::custom};

// The fixed places, custom excluded.
inline constexpr std::array<HaloPosition, 3> kHaloPositionPresets = {
    HaloPosition::topCentre, HaloPosition::topLeft, HaloPosition::topRight};

std::string_view rawValue(HaloPosition position);
std::optional<HaloPosition> haloPositionFromRawValue(std::string_view raw);

}  // namespace ruzovired
