#pragma once

#include <optional>
#include <string>

#include <QtCore/QRectF>

#include "halo/placement/HaloRect.h"

namespace ruzovired {

// One display as the placement sees it: its full frame, its usable part (less panels and docks) and
// the text that identifies it for per-display anchors (nothing when it has none). A plain value.
struct HaloScreen {
    HaloRect frame;
    HaloRect visibleFrame;
    std::optional<std::string> displayId;

    // From Qt's screen geometry (origin top-left, y down) and the primary screen's geometry.
    static HaloScreen fromQt(const QRectF& geometry, const QRectF& availableGeometry, const QRectF& primary,
                             std::optional<std::string> displayId);

    bool operator==(const HaloScreen&) const = default;
};

}  // namespace ruzovired
