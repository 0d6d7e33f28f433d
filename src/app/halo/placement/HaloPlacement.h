#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>

#include "halo/placement/HaloBannerArea.h"
#include "halo/placement/HaloRect.h"
#include "halo/placement/HaloScreen.h"
#include "settings/HaloAnchor.h"
#include "settings/HaloPosition.h"

namespace ruzovired {

// Where the Halo panel goes, as pure maths in placement coordinates (origin bottom-left, y up). The
// window converts with `flipY` and nothing else.
namespace HaloPlacement {

// Gap between the panel and the screen's top (under the menu bar) and its side edges.
inline constexpr double kEdgeInset = 8;

// What decides the frame besides the screen and the content.
struct Rules {
    // A corner card that the sent receipt does not stand in for.
    bool cornerCard = false;
    HaloPosition position = HaloPosition::topCentre;
    std::map<std::string, HaloAnchor> anchors;
    // The desktop's banner band: a preset place that would lie under it goes below it.
    std::optional<HaloBannerArea> bannerArea;
};

// Where a drop stores its anchor.
struct Drop {
    std::string displayId;
    HaloAnchor anchor;
    HaloScreen screen;

    bool operator==(const Drop&) const = default;
};

// Converts a y between Qt's coordinates (origin top-left of the primary screen, y down) and the
// placement's, both ways: y' = primary.top + primary.height − y − height.
double flipY(double y, double height, const QRectF& primary);

// Height of the bar above the screen's usable part; never negative.
double menuBarHeight(const HaloScreen& screen);

// The panel frame for a content size on a screen: the top-right corner for a corner card, else the
// screen's anchor, else the preset (below the banner band where it would overlap it). Never fails.
HaloRect targetFrame(QSizeF contentSize, const HaloScreen& screen, const Rules& rules);

// Where a panel dropped at `origin` with size `size` stores its anchor: its top-centre point is
// measured on the first screen whose frame holds it, else on `fallback`. Nothing when that screen
// has no identifier or no usable area (the drop stores nothing then).
std::optional<Drop> dropAnchor(QPointF origin, QSizeF size, const std::vector<HaloScreen>& screens,
                               const std::optional<HaloScreen>& fallback);

}  // namespace HaloPlacement

}  // namespace ruzovired
