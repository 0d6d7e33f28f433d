/*
 * Draws a prefix and a time as one line of text, with the time in a heavier font when it is due.
 * setLine stores the value and asks for layout and paint; sizeHint and paintEvent measure with the
 * same fonts, so the hinted width fits the whole line.
 */
#include "halo/cards/meeting/HaloMeetingMetaLine.h"

#include <cmath>

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include "chrome/KitFonts.h"
#include "halo/chrome/HaloChrome.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

namespace {

const QFont& metaLineDueFont() {
    static const QFont font = KitFonts::monospacedDigits(11.76, KitFonts::Weight::semibold);
    return font;
}

}  // namespace

HaloMeetingMetaLine::HaloMeetingMetaLine(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void HaloMeetingMetaLine::setLine(const HaloMeetingCardContent::MetaLine& line) {
    // An equal line costs no layout or repaint, so callers may set it as often as they like.
    if (line == line_) {
        return;
    }
    line_ = line;
    setAccessibleName(QString::fromStdString(line.text()));
    updateGeometry();
    update();
}

QSize HaloMeetingMetaLine::sizeHint() const {
    const QFontMetricsF regular(HaloChrome::meta());
    // The due font has other widths, so the hint has to follow the due flag as well as the text.
    const QFontMetricsF time(line_.due ? metaLineDueFont() : HaloChrome::meta());
    const double width = regular.horizontalAdvance(QString::fromStdString(line_.prefix)) +
                         time.horizontalAdvance(QString::fromStdString(line_.time));
    return {static_cast<int>(std::ceil(width)),
            static_cast<int>(std::ceil(std::max(regular.height(), time.height())))};
}

// A minimum width of zero lets the layout squeeze the line, which paintEvent then cuts; the height
// stays fixed.
QSize HaloMeetingMetaLine::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void HaloMeetingMetaLine::paintEvent(QPaintEvent*) {
    namespace P = LibraryPalette;
    QPainter painter(this);
    const QFontMetricsF regular(HaloChrome::meta());
    const QString prefix = QString::fromStdString(line_.prefix);
    const double prefixWidth = regular.horizontalAdvance(prefix);
    // Both parts share this baseline, taken from the regular font: at height 20, with a font 14
    // high and an ascent of 11, it is 3 + 11 = 14.
    const double baseline = (height() - regular.height()) / 2 + regular.ascent();
    painter.setFont(HaloChrome::meta());
    painter.setPen(P::contentMuted().resolved(this));
    // The end is cut first: the time, then the range.
    if (prefixWidth >= width()) {
        painter.drawText(QPointF(0, baseline), regular.elidedText(prefix, Qt::ElideRight, width()));
        return;
    }
    painter.drawText(QPointF(0, baseline), prefix);
    const QFont& timeFont = line_.due ? metaLineDueFont() : HaloChrome::meta();
    painter.setFont(timeFont);
    painter.setPen((line_.due ? P::content() : P::contentMuted()).resolved(this));
    // The time gets what the prefix leaves: at width 100 with a prefix of 60 it is cut to 40.
    painter.drawText(QPointF(prefixWidth, baseline),
                     QFontMetricsF(timeFont).elidedText(QString::fromStdString(line_.time), Qt::ElideRight,
                                                        width() - prefixWidth));
}

}  // namespace ruzovired
