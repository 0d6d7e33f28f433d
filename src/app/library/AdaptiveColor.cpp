/*
 * Picks the scheme from a widget and scales both stored colours alike.
 */
#include "library/AdaptiveColor.h"

#include "appearance/AppearanceService.h"

namespace ruzovired {
namespace {

QColor adaptiveColorAtOpacity(QColor color, double opacity) {
    // Opacities multiply: an alpha of 0.5 at opacity 0.4 becomes 0.2, with red, green and blue
    // unchanged.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

}  // namespace

QColor AdaptiveColor::resolved(const QWidget* widget) const {
    return resolved(AppearanceService::scheme(widget));
}

AdaptiveColor AdaptiveColor::withOpacity(double opacity) const {
    return AdaptiveColor(adaptiveColorAtOpacity(dark_, opacity), adaptiveColorAtOpacity(light_, opacity));
}

}  // namespace ruzovired
