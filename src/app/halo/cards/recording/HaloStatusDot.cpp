/*
 * Turns the pill's look into the dot's colour and into whether the ring behind it pulses;
 * setLook() changes both together, so they cannot disagree.
 */
#include "halo/cards/recording/HaloStatusDot.h"

#include "halo/cards/recording/HaloPulseRing.h"
#include "library/LibraryPalette.h"

namespace ruzovired {
namespace {

const AdaptiveColor& statusDotColour(HaloPill::DotLook look) {
    switch (look) {
        case HaloPill::DotLook::paused:
            return LibraryPalette::contentMuted();
        case HaloPill::DotLook::warning:
            return LibraryPalette::statusWarn();
        case HaloPill::DotLook::recording:
            // Leaves the switch for the return below, which also gives any other value a colour.
            break;
    }
    return LibraryPalette::statusOk();
}

}  // namespace

HaloStatusDot::HaloStatusDot(QWidget* parent)
    : HaloDot(LibraryPalette::statusOk(), parent), ring_(new HaloPulseRing(this, kDiameter, kRingScale)) {
    setFixedSize(kDiameter, kDiameter);
    // Matches the initial look_, recording, and the ok colour passed to the base.
    ring_->setActive(true);
}

void HaloStatusDot::setLook(HaloPill::DotLook look) {
    look_ = look;
    setColour(statusDotColour(look));
    ring_->setActive(look == HaloPill::DotLook::recording);
}

}  // namespace ruzovired
