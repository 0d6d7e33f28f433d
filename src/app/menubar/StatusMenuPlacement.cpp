/*
 * Finds the panel's edge from how far the available area is inset from the screen, and puts the
 * menu beside the anchor on the inner side. `panelEdge` asks whose strip holds the anchor's
 * centre, while `trayArea`, which has no anchor, goes by the deepest strip. `place` builds on
 * `panelEdge` and then clamps the result into the available area.
 */
#include "menubar/StatusMenuPlacement.h"

#include <algorithm>
#include <array>

namespace ruzovired::StatusMenuPlacement {

namespace {

// The reserved strip's depth on each side, in the order of `PanelEdge`.
std::array<int, 4> reservedStrips(QRect screen, QRect available) {
    // A 1920×1080 screen at the origin whose available area starts at y 32 and is 1048 high gives
    // {32, 0, 0, 0}. An available area reaching past the screen counts as 0, not as a negative
    // depth.
    return {std::max(0, available.top() - screen.top()), std::max(0, screen.bottom() - available.bottom()),
            std::max(0, available.left() - screen.left()), std::max(0, screen.right() - available.right())};
}

PanelEdge nearestEdge(QPoint point, QRect screen) {
    const int top = point.y() - screen.top();
    const int bottom = screen.bottom() - point.y();
    const int left = point.x() - screen.left();
    const int right = screen.right() - point.x();
    // On that screen (1900, 5) is 5 from the top and 19 from the right, so the top wins.
    if (std::min(top, bottom) <= std::min(left, right))
        return top <= bottom ? PanelEdge::top : PanelEdge::bottom;
    return left <= right ? PanelEdge::left : PanelEdge::right;
}

int clampedInto(int start, int length, int areaStart, int areaLength) {
    // `std::clamp` needs an upper bound no lower than the first, which the inner `max` ensures for
    // a menu longer than the area. A length of 300 starting at 1800 in an area of 0 to 1920 moves
    // to 1620.
    return std::clamp(start, areaStart, std::max(areaStart, areaStart + areaLength - length));
}

}  // namespace

PanelEdge panelEdge(QRect anchor, QRect screen, QRect available) {
    const QPoint centre = anchor.center();
    const auto strips = reservedStrips(screen, available);
    // Top and bottom are tested first, so they win in a corner where two strips meet.
    if (strips[0] > 0 && centre.y() < available.top())
        return PanelEdge::top;
    if (strips[1] > 0 && centre.y() > available.bottom())
        return PanelEdge::bottom;
    if (strips[2] > 0 && centre.x() < available.left())
        return PanelEdge::left;
    if (strips[3] > 0 && centre.x() > available.right())
        return PanelEdge::right;
    return nearestEdge(centre, screen);
}

QRect place(QRect anchor, QRect screen, QRect available, QSize menu) {
    QPoint origin;
    switch (panelEdge(anchor, screen, available)) {
        case PanelEdge::top:
            // `bottom()` is the anchor's last row: an icon 24 high at y 4 ends at 27, and the menu
            // starts at 28.
            origin = {anchor.left(), anchor.bottom() + 1};
            break;
        case PanelEdge::bottom:
            origin = {anchor.left(), anchor.top() - menu.height()};
            break;
        case PanelEdge::left:
            origin = {anchor.right() + 1, anchor.top()};
            break;
        case PanelEdge::right:
            origin = {anchor.left() - menu.width(), anchor.top()};
            break;
    }
    // With the available area starting at y 32, that menu then moves from 28 to 32, out of the
    // panel's strip.
    return {QPoint(clampedInto(origin.x(), menu.width(), available.left(), available.width()),
                   clampedInto(origin.y(), menu.height(), available.top(), available.height())),
            menu};
}

QRect trayArea(QRect screen, QRect available) {
    const auto strips = reservedStrips(screen, available);
    // Of equally deep strips the first wins, and its index is cast to `PanelEdge`, so the enum's
    // order must stay that of the array.
    const auto widest = std::max_element(strips.begin(), strips.end());
    switch (*widest > 0 ? PanelEdge(widest - strips.begin()) : PanelEdge::top) {
        case PanelEdge::top:
            return pointAnchor({available.right(), screen.top()});
        case PanelEdge::bottom:
            return pointAnchor({available.right(), screen.bottom()});
        case PanelEdge::left:
            return pointAnchor({screen.left(), available.bottom()});
        case PanelEdge::right:
            return pointAnchor({screen.right(), available.bottom()});
    }
    return pointAnchor(screen.topRight());
}

}  // namespace ruzovired::StatusMenuPlacement
