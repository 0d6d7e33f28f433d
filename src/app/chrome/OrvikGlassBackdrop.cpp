/*
 * Fills a widget with its surface colour at an opacity worked out from the glass look, the reduce
 * setting and the scheme. layers() makes that decision afresh at each paint and stores nothing, so
 * a change of input needs no more than an update().
 */
#include "chrome/OrvikGlassBackdrop.h"

#include <algorithm>

#include <QtGui/QPainter>

#include "appearance/AppearanceService.h"
#include "halo/glass/GlassLegibility.h"

namespace ruzovired {

OrvikGlassBackdrop::OrvikGlassBackdrop(AdaptiveColor surface, Base base,
                                       std::optional<GlassRendering> rendering,
                                       std::optional<bool> reduceTransparency, QWidget* parent)
    : QWidget(parent),
      surface_(surface),
      base_(base),
      rendering_(rendering),
      reduceTransparency_(reduceTransparency),
      inputs_([this] { update(); }) {}

OrvikGlassBackdrop::Layers OrvikGlassBackdrop::layers() const {
    const bool snapshot = AppearanceService::isSnapshotRendering(this);
    // A look fixed by the caller wins even in a snapshot; the stored one is read just when neither
    // applies.
    const GlassRendering look =
        rendering_.value_or(snapshot ? GlassRendering::systemDefault() : inputs_.storedGlass());
    const bool reduce = reduceTransparency_.value_or(snapshot ? false : inputs_.systemReduce());
    // Decided before the reduce value is looked at, so a materialOnly base keeps opacity 0 under
    // systemDefault even with reduce on.
    if (look.kind() == GlassRendering::Kind::systemDefault) {
        return base_ == Base::materialOnly ? Layers{true, 0} : Layers{false, 1};
    }
    if (reduce) {
        return {false, 1};
    }
    // Without blur the desktop behind shows through the text as it is: the look never thins the
    // surface below what keeps the text legible over any desktop.
    const ColorScheme scheme = AppearanceService::scheme(this);
    const double floor = GlassLegibility::windowFloor(surface_.resolved(scheme), scheme);
    switch (look.kind()) {
        case GlassRendering::Kind::tinted:
            // Maps the look's opacity onto 0.55 and up: 0 gives 0.55, 0.5 gives 0.775 and 1 gives
            // 1. A higher floor replaces the result, so with a floor of 0.8 a look at 0.5 is
            // painted at 0.8.
            return {true, std::max(0.55 + 0.45 * look.opacity(), floor)};
        case GlassRendering::Kind::clear:
            return {true, std::max(0.55, floor)};
        case GlassRendering::Kind::solid:
        case GlassRendering::Kind::systemDefault:
            break;
    }
    return {false, 1};
}

void OrvikGlassBackdrop::setRendering(std::optional<GlassRendering> rendering) {
    if (rendering_ != rendering) {
        rendering_ = rendering;
        update();
    }
}

void OrvikGlassBackdrop::paintEvent(QPaintEvent*) {
    const auto resolved = layers();
    // The materialOnly case under systemDefault: the widget leaves its area unpainted.
    if (resolved.surfaceOpacity <= 0) {
        return;
    }
    QPainter painter(this);
    const AdaptiveColor colour =
        resolved.surfaceOpacity >= 1 ? surface_ : surface_.withOpacity(resolved.surfaceOpacity);
    painter.fillRect(rect(), colour.resolved(this));
}

}  // namespace ruzovired
