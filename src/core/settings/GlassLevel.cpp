#include "settings/GlassLevel.h"

#include <algorithm>
#include <cmath>

namespace ruzovired {

double GlassLevel::clamped(double level) {
    // std::clamp would hand a NaN back unchanged, so non-finite input is caught first.
    if (!std::isfinite(level)) {
        return kDefault;
    }
    return std::clamp(level, 0.0, 1.0);
}

}  // namespace ruzovired
