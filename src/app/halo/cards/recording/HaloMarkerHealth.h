#pragma once

namespace ruzovired {

// How the company-mark marker of an unplanned recording looks: its ink, and whether it pulses
// (exactly while the ink is ok). A plain value.
struct HaloMarkerHealth {
    enum class Ink { ok, warn, paused };

    Ink ink = Ink::ok;
    bool isPulsing = true;

    bool operator==(const HaloMarkerHealth&) const = default;
};

}  // namespace ruzovired
