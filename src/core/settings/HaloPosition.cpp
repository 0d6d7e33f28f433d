/*
 * Maps panel positions to text and back, with the switch as the single source of the spellings.
 */
#include "settings/HaloPosition.h"

namespace ruzovired {

std::string_view rawValue(HaloPosition position) {
    switch (position) {
        case HaloPosition::topCentre:
            return "topCentre";
        case HaloPosition::topLeft:
            return "topLeft";
        case HaloPosition::topRight:
            return "topRight";
        case HaloPosition::custom:
            return "custom";
    }
    return "topCentre";
}

std::optional<HaloPosition> haloPositionFromRawValue(std::string_view raw) {
    // A position missing from this array would still have a text, but that text would not be
    // recognised here.
    for (auto position : kAllHaloPositions) {
        if (rawValue(position) == raw) {
            return position;
        }
    }
    return std::nullopt;
}

}  // namespace ruzovired
