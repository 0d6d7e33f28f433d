/*
 * Paints a fixed-size picture of a recording pill over a colourful backdrop and repaints it when
 * the level or the dimming changes. A repaint draws straight onto the widget, or, when dimmed,
 * into an off-screen image that is then laid down at reduced opacity. Both routes share one
 * painting routine, which draws backdrop, pill and border in that order. The pill's colours come
 * from static functions of scheme and level, and the fill depends on the text colour because its
 * opacity floor is worked out from it.
 */
#include "settings/panes/GlassPreview.h"

#include <algorithm>
#include <span>

#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include "appearance/AppearanceService.h"
#include "chrome/KitContrast.h"
#include "chrome/KitFonts.h"
#include "library/LibraryPalette.h"
#include "settings/kit/SettingsInk.h"

namespace ruzovired {
namespace {

const QString kGlassPreviewTime = QStringLiteral("00:12:41");

void paintGlassPreviewBackdrop(QPainter& painter, const QRectF& frame) {
    QLinearGradient wash(frame.topLeft(), frame.bottomRight());
    wash.setColorAt(0, QColor::fromRgbF(0.98F, 0.55F, 0.35F));
    wash.setColorAt(1, QColor::fromRgbF(0.36F, 0.42F, 0.95F));
    painter.fillRect(frame, wash);

    const QPointF centre = frame.center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1.0F, 0.85F, 0.30F));
    painter.drawEllipse(QPointF(centre.x() - 60, centre.y() - 6), 35, 35);

    // The translation and rotation serve the white bar alone; without the restore, the pill
    // painted next would be shifted and tilted too.
    painter.save();
    painter.translate(centre.x() + 40, centre.y());
    painter.rotate(20);
    painter.fillRect(QRectF(-5, -frame.height() / 2, 10, frame.height()), QColor(255, 255, 255, 217));
    painter.restore();
}

void paintGlassPreviewPill(QPainter& painter, const QRectF& frame, double level, ColorScheme scheme,
                           const QWidget* widget) {
    const QFont font = KitFonts::monospacedDigits(12, KitFonts::Weight::medium);
    const QFontMetricsF metrics(font);
    const double textWidth = metrics.horizontalAdvance(kGlassPreviewTime);
    const double contentHeight = std::max(metrics.height(), 7.0);
    // From the left: margin 14, dot 7, gap 6, text, margin 14. A text 50 wide and 15 high gives a
    // pill of 91 × 29 with end radius 14.5. The offsets used for the dot and the text below repeat
    // these numbers, so they must change together.
    const QSizeF pillSize(14 + 7 + 6 + textWidth + 14, 7 + contentHeight + 7);
    const QRectF pill(frame.center() - QPointF(pillSize.width() / 2, pillSize.height() / 2), pillSize);
    const double radius = pill.height() / 2;

    painter.setPen(Qt::NoPen);
    painter.setBrush(GlassPreview::pillFill(scheme, level));
    painter.drawRoundedRect(pill, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(GlassPreview::pillRim(level), 0.5));
    // Insetting by 0.25, half the pen's width, keeps the whole stroke inside the pill's edge; the
    // radius shrinks by as much so the curves stay parallel.
    painter.drawRoundedRect(pill.adjusted(0.25, 0.25, -0.25, -0.25), radius - 0.25, radius - 0.25);

    painter.setPen(Qt::NoPen);
    painter.setBrush(LibraryPalette::statusRisk().resolved(widget));
    painter.drawEllipse(QRectF(pill.left() + 14, pill.center().y() - 3.5, 7, 7));
    painter.setFont(font);
    painter.setPen(GlassPreview::pillTextColor(scheme, level));
    painter.drawText(QRectF(pill.left() + 14 + 7 + 6, pill.top(), textWidth + 1, pill.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, kGlassPreviewTime);
}

}  // namespace

GlassPreview::GlassPreview(QWidget* parent) : QWidget(parent) {
    // A fixed vertical policy holds the height at the size hint's 84, while the width may grow and
    // leave the picture centred.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void GlassPreview::setLevel(double level) {
    level_ = level;
    update();
}

void GlassPreview::setDimmed(bool dimmed) {
    dimmed_ = dimmed;
    update();
}

QColor GlassPreview::pillTextColor(ColorScheme scheme, double) {
    // The pill never thins below what keeps its text legible, so the light pill is never clear
    // enough for white text.
    if (scheme == ColorScheme::dark) {
        return Qt::white;
    }
    return QColor::fromRgbF(0, 0, 0, 0.8F);
}

QColor GlassPreview::pillFill(ColorScheme scheme, double level) {
    QColor base = scheme == ColorScheme::light ? QColor(Qt::white) : QColor::fromRgbF(0.12F, 0.12F, 0.12F);
    // As the Halo's glass, the picture's pill is never thinner than its own text can be read on
    // over any desktop.
    const KitContrast::Ink text{pillTextColor(scheme, level), KitContrast::kBodyText};
    const double floor = KitContrast::legibleOpacity(base, std::span(&text, 1));
    // Level 0 asks for opacity 0.12, 0.5 for 0.56 and 1 for 1.0. Where the floor is higher it
    // wins, so low levels can share one fill and differ just in their rim.
    base.setAlphaF(static_cast<float>(std::max(level * 0.88 + 0.12, floor)));
    return base;
}

QColor GlassPreview::pillRim(double level) {
    // Runs against the fill: level 0 gives a rim at 0.5, level 0.5 one at 0.25, and level 1 none.
    return QColor::fromRgbF(1, 1, 1, static_cast<float>((1 - level) * 0.5));
}

QSize GlassPreview::sizeHint() const {
    return {static_cast<int>(kWidth), static_cast<int>(kHeight)};
}

void GlassPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // In a widget narrower than the picture the offset turns negative, so both sides are cut
    // equally: a width of 280 starts the frame at -10.
    const QRectF frame((width() - kWidth) / 2, (height() - kHeight) / 2, kWidth, kHeight);
    if (!dimmed_) {
        paintPicture(painter, frame);
        return;
    }
    // Dimmed as one picture, so the pill does not let the layers under it show through.
    const double ratio = painter.device()->devicePixelRatioF();
    // The extra unit on every side holds the outer half of the border stroke, which lies outside
    // the frame. At a ratio of 2 the image is 604 × 172 pixels for 302 × 86 units.
    QImage picture((frame.size() + QSizeF(2, 2)).toSize() * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, so it must be cleared before anything is blended into
    // it.
    picture.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is drawn; the frame starts at (1, 1)
        // to leave the margin free.
        QPainter layer(&picture);
        paintPicture(layer, QRectF(QPointF(1, 1), frame.size()));
    }
    painter.setOpacity(pictureOpacity());
    painter.drawImage(frame.topLeft() - QPointF(1, 1), picture);
}

void GlassPreview::paintPicture(QPainter& painter, const QRectF& frame) const {
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(frame, 10, 10);
    painter.save();
    painter.setClipPath(shape);
    paintGlassPreviewBackdrop(painter, frame);
    paintGlassPreviewPill(painter, frame, level_, AppearanceService::scheme(this), this);
    // Lifts the clip before the border is stroked, since the clip would cut away the half of the
    // line outside the shape.
    painter.restore();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(SettingsInk::of(this).border(), 1));
    painter.drawPath(shape);
}

}  // namespace ruzovired
