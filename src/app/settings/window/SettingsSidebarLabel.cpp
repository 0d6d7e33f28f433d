/*
 * Draws a pane's sidebar entry from left to right: a tinted tile, the symbol centred on it, then
 * the title in the width that remains. The painter's font, pen and render hints are put back
 * before returning.
 */
#include "settings/window/SettingsSidebarLabel.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include "chrome/KitFonts.h"
#include "chrome/KitSymbols.h"
#include "library/LibraryPalette.h"
#include "settings/window/SettingsPaneStyle.h"

namespace ruzovired {

void SettingsSidebarLabel::paint(QPainter& painter, const QRect& rect, SettingsPane pane, ColorScheme scheme,
                                 const QColor& titleColour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // For an even height QRect's centre lies just above the true middle, hence the added 1: a
    // 30-pixel row starting at y 1 has its centre at 15, so the tile starts at 16 - 10 = 6 and
    // leaves 5 pixels above and below.
    const QRectF tile(rect.left(), rect.center().y() + 1 - kTileSize / 2.0, kTileSize, kTileSize);
    QPainterPath shape;
    shape.addRoundedRect(tile, kTileRadius, kTileRadius);
    painter.fillPath(shape, SettingsPaneStyle::tint(pane));

    const QColor ink =
        pane == SettingsPane::meetings ? LibraryPalette::onAccent().resolved(scheme) : Qt::white;
    // (20 - 11) / 2 leaves 4.5 pixels around the symbol on each side.
    const double inset = (kTileSize - kSymbolPixels) / 2.0;
    const auto symbol = SettingsPaneStyle::symbol(pane);
    KitSymbols::draw(painter, tile.adjusted(inset, inset, -inset, -inset),
                     QString::fromLatin1(symbol.data(), static_cast<qsizetype>(symbol.size())), ink);

    const auto title = SettingsPaneStyle::title(pane);
    painter.setFont(KitFonts::font(kTitlePixels));
    painter.setPen(titleColour);
    const QRect text(rect.left() + kTileSize + kSpacing, rect.top(), rect.width() - kTileSize - kSpacing,
                     rect.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    painter.restore();
}

}  // namespace ruzovired
