#pragma once

#include <QtCore/QRect>
#include <QtGui/QColor>

#include "appearance/ColorScheme.h"
#include "settings/SettingsPane.h"

class QPainter;

namespace ruzovired {

// One sidebar entry: the pane's symbol, white (on the Meetings entry the accent's ink) in a 20-pixel
// rounded tile of the pane's tint, then its title. Drawn into the given rectangle, vertically
// centred. Pure drawing; main thread only.
struct SettingsSidebarLabel {
    static constexpr int kTileSize = 20;
    static constexpr double kTileRadius = 5;
    static constexpr int kSpacing = 8;
    static constexpr double kTitlePixels = 13.04;
    static constexpr double kSymbolPixels = 11;

    static void paint(QPainter& painter, const QRect& rect, SettingsPane pane, ColorScheme scheme,
                      const QColor& titleColour);
};

}  // namespace ruzovired
