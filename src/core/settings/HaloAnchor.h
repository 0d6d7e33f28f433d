#pragma once

namespace ruzovired {

// The floating panel's custom place on one display, as fractions of that display's usable area.
struct HaloAnchor {
    double fx = 0;
    double fy = 0;

    bool operator==(const HaloAnchor&) const = default;
};

}  // namespace ruzovired
