/*
 * Paints one appearance choice as a rounded tile with a small recording pill, an outline and a
 * title below. The choice picks the backdrop and the pill's colours, while the button's checked
 * state picks the outline and the title's weight. The pane changes that state through setRinged,
 * which emits no signals and asks for a repaint. sizeHint and paintEvent share the tile constants,
 * the spacing and the title font, so a change to one must be matched in the other.
 */
#include "settings/panes/AppearanceThumbnail.h"

#include <cmath>

#include <QtGui/QFontMetricsF>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include "chrome/KitFonts.h"
#include "library/LibraryPalette.h"
#include "settings/kit/SettingsInk.h"

namespace ruzovired {
namespace {

constexpr double kThumbnailSpacing = 8;
const QString kThumbnailTime = QStringLiteral("00:12:41");

QFont thumbnailTitleFont(bool ringed) {
    return KitFonts::font(11.76, ringed ? KitFonts::Weight::semibold : KitFonts::Weight::regular);
}

QLinearGradient thumbnailGrey(QPointF from, QPointF to, double start, double end) {
    QLinearGradient gradient(from, to);
    gradient.setColorAt(
        0, QColor::fromRgbF(static_cast<float>(start), static_cast<float>(start), static_cast<float>(start)));
    gradient.setColorAt(
        1, QColor::fromRgbF(static_cast<float>(end), static_cast<float>(end), static_cast<float>(end)));
    return gradient;
}

void paintThumbnailBackdrop(QPainter& painter, const QRectF& tile, RuzoviredAppearance choice) {
    switch (choice) {
        case RuzoviredAppearance::light:
            painter.fillRect(tile, thumbnailGrey(tile.topLeft(), tile.bottomRight(), 0.92, 0.78));
            break;
        case RuzoviredAppearance::dark:
            painter.fillRect(tile, thumbnailGrey(tile.topLeft(), tile.bottomRight(), 0.30, 0.12));
            break;
        case RuzoviredAppearance::system: {
            // On a tile 120 wide each half is 60. QRectF::right() is exactly left plus width, so
            // the second half starts where the first ends, with no gap. Each half shades from top
            // to bottom, unlike the corner-to-corner shading of the single backdrops.
            const QRectF left(tile.left(), tile.top(), tile.width() / 2, tile.height());
            const QRectF right(left.right(), tile.top(), tile.width() / 2, tile.height());
            painter.fillRect(left, thumbnailGrey(left.topLeft(), left.bottomLeft(), 0.92, 0.78));
            painter.fillRect(right, thumbnailGrey(right.topLeft(), right.bottomLeft(), 0.30, 0.12));
            break;
        }
    }
}

void paintThumbnailPill(QPainter& painter, const QRectF& tile, RuzoviredAppearance choice,
                        const QWidget* widget) {
    // System counts as not light, so its pill takes the dark colours although it lies across both
    // halves.
    const bool light = choice == RuzoviredAppearance::light;
    const QFont font = KitFonts::monospacedDigits(9, KitFonts::Weight::medium);
    const QFontMetricsF metrics(font);
    const double textWidth = metrics.horizontalAdvance(kThumbnailTime);
    // Width is padding 8, dot 5, gap 4, the text and padding 8 again: a text 40 wide gives 65. The
    // dot and text positions below repeat these numbers and must change with them.
    const QSizeF size(8 + 5 + 4 + textWidth + 8, 4 + metrics.height() + 4);
    const QRectF pill(tile.center() - QPointF(size.width() / 2, size.height() / 2), size);
    painter.setPen(Qt::NoPen);
    painter.setBrush(light ? QColor::fromRgbF(1, 1, 1, 0.85F) : QColor::fromRgbF(0, 0, 0, 0.55F));
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setBrush(LibraryPalette::statusRisk().resolved(widget));
    // Starting 2.5 above the centre puts the middle of the 5-high dot on the pill's centre line.
    painter.drawEllipse(QRectF(pill.left() + 8, pill.center().y() - 2.5, 5, 5));
    painter.setFont(font);
    painter.setPen(light ? QColor::fromRgbF(0, 0, 0, 0.8F) : QColor::fromRgbF(1, 1, 1, 0.9F));
    painter.drawText(QRectF(pill.left() + 8 + 5 + 4, pill.top(), textWidth + 1, pill.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, kThumbnailTime);
}

}  // namespace

AppearanceThumbnail::AppearanceThumbnail(RuzoviredAppearance choice, QWidget* parent)
    : QAbstractButton(parent), choice_(choice) {
    // setChecked does nothing on a button that is not checkable, so setRinged depends on this.
    setCheckable(true);
    setText(title(choice));
    setAccessibleName(title(choice));
    setCursor(Qt::PointingHandCursor);
    // With a fixed policy the layout gives the button exactly its sizeHint, the size paintEvent's
    // arithmetic is built around.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AppearanceThumbnail::setRinged(bool ringed) {
    // Moving the ring is not a user action, so the toggled signal that setChecked would emit is
    // held back until this method returns.
    const QSignalBlocker quiet(this);
    setChecked(ringed);
    updateGeometry();
    update();
}

QString AppearanceThumbnail::title(RuzoviredAppearance choice) {
    switch (choice) {
        case RuzoviredAppearance::system:
            return QStringLiteral("System");
        case RuzoviredAppearance::light:
            return QStringLiteral("Light");
        case RuzoviredAppearance::dark:
            return QStringLiteral("Dark");
    }
    return {};
}

QSize AppearanceThumbnail::sizeHint() const {
    // The semibold title is the wider, so the button keeps its size as the ring moves.
    const QFontMetricsF metrics(thumbnailTitleFont(true));
    // A title 15.3 high gives 76 + 8 + 15.3 = 99.3, rounded up to 100, plus 2. The extra 2 in each
    // direction leaves room around the tile for the ring, whose 2-wide pen is centred on the
    // tile's edge and so reaches 1 outside it.
    const double height = kTileHeight + kThumbnailSpacing + metrics.height();
    return {static_cast<int>(kTileWidth) + 2, static_cast<int>(std::ceil(height)) + 2};
}

void AppearanceThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SettingsInk ink = SettingsInk::of(this);
    // At the hinted width of 122 the tile starts at x = 1, and its top is also at 1, leaving that
    // margin for the ring.
    const QRectF tile((width() - kTileWidth) / 2, 1, kTileWidth, kTileHeight);
    QPainterPath shape;
    shape.addRoundedRect(tile, 8, 8);
    // The clip rounds the backdrop's corners and must end before the outline is drawn, or the
    // outer half of the ring would be cut off. The restore also drops the pen, brush and font set
    // for the pill.
    painter.save();
    painter.setClipPath(shape);
    paintThumbnailBackdrop(painter, tile, choice_);
    paintThumbnailPill(painter, tile, choice_, this);
    painter.restore();

    const bool ringed = isChecked();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(ringed ? QPen(SettingsInk::accent(), 2) : QPen(ink.border(), 1));
    painter.drawPath(shape);

    painter.setFont(thumbnailTitleFont(ringed));
    painter.setPen(ink.content());
    painter.drawText(
        QRectF(0, tile.bottom() + kThumbnailSpacing, width(), height() - tile.bottom() - kThumbnailSpacing),
        Qt::AlignHCenter | Qt::AlignTop, text());
}

}  // namespace ruzovired
