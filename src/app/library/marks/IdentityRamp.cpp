/*
 * Maps an integer to a background and a letter colour by reducing it to a row of a light or a dark
 * table; both tables list the hues in the same order, so an index keeps its hue when the scheme
 * changes.
 */
#include "library/marks/IdentityRamp.h"

#include <array>

namespace ruzovired::IdentityRamp {

namespace {

QColor rampColor(double red, double green, double blue) {
    return QColor::fromRgbF(red, green, blue);
}

// Both tables are built on the first call and live until exit, so the returned reference stays
// valid.
const std::array<Tint, 6>& rampTable(bool dark) {
    static const std::array<Tint, 6> light{{
        {rampColor(0.9972, 0.9217, 0.8386), rampColor(0.4253, 0.2565, 0.1020)},
        {rampColor(0.8737, 0.9631, 0.8878), rampColor(0.1498, 0.3505, 0.2145)},
        {rampColor(0.8620, 0.9477, 1.0000), rampColor(0.1466, 0.3141, 0.4645)},
        {rampColor(0.9782, 0.9075, 0.9941), rampColor(0.3731, 0.2440, 0.4128)},
        {rampColor(1.0000, 0.8999, 0.9104), rampColor(0.4480, 0.2249, 0.2430)},
        {rampColor(0.8338, 0.9662, 0.9634), rampColor(0.0000, 0.3523, 0.3637)},
    }};
    static const std::array<Tint, 6> darkTable{{
        {rampColor(0.2748, 0.2441, 0.2102), rampColor(0.8506, 0.8134, 0.7644)},
        {rampColor(0.2244, 0.2610, 0.2304), rampColor(0.7838, 0.8352, 0.7946)},
        {rampColor(0.2197, 0.2546, 0.2856), rampColor(0.7756, 0.8278, 0.8668)},
        {rampColor(0.2671, 0.2383, 0.2736), rampColor(0.8417, 0.8043, 0.8536)},
        {rampColor(0.2854, 0.2352, 0.2396), rampColor(0.8702, 0.8002, 0.7998)},
        {rampColor(0.2076, 0.2622, 0.2612), rampColor(0.7636, 0.8364, 0.8376)},
    }};
    return dark ? darkTable : light;
}

}  // namespace

Tint tint(int index, bool dark) {
    // A C++ remainder keeps the dividend's sign: -1 % 6 is -1, and adding 6 gives 5, while 7 goes
    // 1, 7, 1. Reducing before adding also keeps the sum from overflowing near the largest int.
    return rampTable(dark)[static_cast<std::size_t>(((index % 6) + 6) % 6)];
}

}  // namespace ruzovired::IdentityRamp
