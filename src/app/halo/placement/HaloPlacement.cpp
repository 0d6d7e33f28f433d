/*
 * Computes the panel's frame on a screen and, in the other direction, the anchor that a dropped
 * panel leaves behind. targetFrame picks one of three helpers by priority; dropAnchor yields
 * fractions of the visible frame, which anchoredFrame turns back into a position. The functions
 * keep no state and depend on their arguments alone.
 */
#include "halo/placement/HaloPlacement.h"

#include <algorithm>
#include <cmath>

namespace ruzovired::HaloPlacement {
namespace {

// Nearest whole point, halves away from zero.
double placementRound(double value) {
    return std::round(value);
}

HaloRect cornerFrame(QSizeF size, const HaloScreen& screen) {
    const auto& frame = screen.frame;
    const double x = placementRound(frame.maxX() - kEdgeInset - size.width()) + 16;
    const double y = placementRound(frame.maxY() - menuBarHeight(screen) - kEdgeInset - size.height()) + 8;
    return HaloRect{x, y, size.width(), size.height()};
}

HaloRect anchoredFrame(QSizeF size, const HaloScreen& screen, const HaloAnchor& anchor) {
    const auto& vf = screen.visibleFrame;
    const double w = size.width();
    const double h = size.height();
    double x = vf.minX() + anchor.fx * vf.width - 0.5 * w;
    // Clamped to the right first and to the left last, so a card wider than the area keeps its
    // left edge in view. With an area from 0 to 1000, width 400 and fx 0.1, x is -100 and becomes
    // 0.
    x = std::max(std::min(x, vf.maxX() - w), vf.minX());
    double top = vf.minY() + anchor.fy * vf.height;
    // Here the upper limit comes last: a card taller than the area keeps its top edge inside and
    // hangs out below.
    top = std::min(std::max(top, vf.minY() + h), vf.maxY());
    return HaloRect{placementRound(x), placementRound(top - h), w, h};
}

// How far below the top bar a card spanning [x, x + width) must start to stay clear of the banners.
double bannerDrop(double x, double width, const HaloScreen& screen,
                  const std::optional<HaloBannerArea>& area) {
    if (!area) {
        return 0;
    }
    const double centre = screen.frame.minX() + screen.frame.width * 0.5;
    // Edges that merely touch do not count. On a 1920-wide screen a band 500 wide covers 710 to
    // 1210: a centred card of width 400 (760 to 1160) goes below it, one at the left edge (8 to
    // 408) does not.
    const bool overlaps = x < centre + area->width * 0.5 && x + width > centre - area->width * 0.5;
    return overlaps ? area->height : 0;
}

HaloRect presetFrame(QSizeF size, const HaloScreen& screen, const Rules& rules) {
    const auto& frame = screen.frame;
    double x = frame.minX() + (frame.width - size.width()) * 0.5;
    if (rules.position == HaloPosition::topLeft) {
        x = frame.minX() + kEdgeInset;
    } else if (rules.position == HaloPosition::topRight) {
        x = frame.maxX() - kEdgeInset - size.width();
    }
    const double drop = bannerDrop(x, size.width(), screen, rules.bannerArea);
    const double y = frame.maxY() - menuBarHeight(screen) - drop - kEdgeInset - size.height();
    return HaloRect{placementRound(x), placementRound(y), size.width(), size.height()};
}

}  // namespace

double flipY(double y, double height, const QRectF& primary) {
    // Its own inverse: with a primary of top 0 and height 1080, y 100 and height 200 give 780, and
    // 780 gives 100 again.
    return primary.top() + primary.height() - y - height;
}

double menuBarHeight(const HaloScreen& screen) {
    return std::max(screen.frame.maxY() - screen.visibleFrame.maxY(), 0.0);
}

HaloRect targetFrame(QSizeF contentSize, const HaloScreen& screen, const Rules& rules) {
    if (rules.cornerCard) {
        return cornerFrame(contentSize, screen);
    }
    if (screen.displayId) {
        if (auto found = rules.anchors.find(*screen.displayId); found != rules.anchors.end()) {
            return anchoredFrame(contentSize, screen, found->second);
        }
    }
    return presetFrame(contentSize, screen, rules);
}

std::optional<Drop> dropAnchor(QPointF origin, QSizeF size, const std::vector<HaloScreen>& screens,
                               const std::optional<HaloScreen>& fallback) {
    const QPointF topCentre(origin.x() + size.width() * 0.5, origin.y() + size.height());
    auto holder = std::find_if(screens.begin(), screens.end(),
                               [&](const HaloScreen& screen) { return screen.frame.contains(topCentre); });
    const std::optional<HaloScreen> screen = holder != screens.end() ? std::optional(*holder) : fallback;
    if (!screen || !screen->displayId) {
        return std::nullopt;
    }
    const auto& vf = screen->visibleFrame;
    // Written as negations so that NaN is rejected as well; the divisions below need a positive
    // size.
    if (!(vf.width > 0) || !(vf.height > 0)) {
        return std::nullopt;
    }
    const HaloAnchor anchor{(topCentre.x() - vf.minX()) / vf.width, (topCentre.y() - vf.minY()) / vf.height};
    return Drop{*screen->displayId, anchor, *screen};
}

}  // namespace ruzovired::HaloPlacement
