/*
 * Turns Qt's screen rectangles into placement coordinates. The full and the usable rectangle are
 * both flipped about the primary screen, not their own, so that all displays share one coordinate
 * space.
 */
#include "halo/placement/HaloScreen.h"

#include "halo/placement/HaloPlacement.h"

namespace ruzovired {
namespace {

HaloRect haloRectFromQt(const QRectF& rect, const QRectF& primary) {
    return HaloRect{rect.x(), HaloPlacement::flipY(rect.y(), rect.height(), primary), rect.width(),
                    rect.height()};
}

}  // namespace

HaloScreen HaloScreen::fromQt(const QRectF& geometry, const QRectF& availableGeometry, const QRectF& primary,
                              std::optional<std::string> displayId) {
    return HaloScreen{haloRectFromQt(geometry, primary), haloRectFromQt(availableGeometry, primary),
                      std::move(displayId)};
}

}  // namespace ruzovired
