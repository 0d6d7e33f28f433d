/*
 * Turns the switch and the level into one look: 0.15 is still tinted, 0.95 already solid.
 */
#include "halo/glass/GlassRendering.h"

namespace ruzovired {

GlassRendering::GlassRendering(bool matchesMac, double level) : kind_(Kind::tinted), opacity_(0) {
    if (matchesMac) {
        kind_ = Kind::systemDefault;
    } else if (level >= kSolidFrom) {
        kind_ = Kind::solid;
    } else if (level < kClearBelow) {
        kind_ = Kind::clear;
    } else {
        // Only a tinted look keeps its level, so solid looks made from 0.96 and 1.0 compare equal.
        opacity_ = level;
    }
}

}  // namespace ruzovired
