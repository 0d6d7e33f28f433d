/*
 * Paints a fixed-height strip by hand: a dot, one elided line of text and a bottom rule. Colours
 * and elision are worked out on each paint, so a resize or a new text needs only a repaint.
 */
#include "library/meetings/MeetingsOfflineBanner.h"

#include <cmath>

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include "chrome/KitFonts.h"
#include "library/LibraryPalette.h"
#include "settings/kit/SettingsInk.h"

namespace ruzovired {

MeetingsOfflineBanner::MeetingsOfflineBanner(const QString& text, QWidget* parent)
    : QWidget(parent), text_(text) {
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MeetingsOfflineBanner::setText(const QString& text) {
    if (text != text_) {
        text_ = text;
        setAccessibleName(text_);
        update();
    }
}

QSize MeetingsOfflineBanner::sizeHint() const {
    // The height is the font's plus 8 above and 8 below, rounded up: 14.2 gives 31. It does not
    // depend on the text, so setText leaves the geometry alone.
    return {200, static_cast<int>(std::ceil(QFontMetricsF(KitFonts::font(11.76)).height() + 16))};
}

void MeetingsOfflineBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto warn = LibraryPalette::statusWarnInk().resolved(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(warn);
    painter.drawEllipse(QPointF(28 + 3, height() / 2.0), 3, 3);
    const auto font = KitFonts::font(11.76);
    painter.setFont(font);
    painter.setPen(warn);
    // Text starts at 42, past the margin, dot and gap; a 400 wide strip leaves 400 - 42 - 28 = 330
    // for it.
    const double left = 28 + 6 + 8;
    const double room = width() - left - 28;
    painter.drawText(QRectF(left, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(font).elidedText(text_, Qt::ElideRight, room));
    painter.fillRect(QRectF(0, height() - 1, width(), 1), SettingsInk::of(this).border());
}

}  // namespace ruzovired
