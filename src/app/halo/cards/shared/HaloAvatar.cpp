/*
 * Shows a round avatar, either a cropped image or initials on a disc. The constructor and later
 * updates both go through setValue, which stores the values, fixes the widget's size and asks for
 * a repaint. The drawing itself is a static function that uses only its arguments, so the widget's
 * paint event and outside callers share it.
 */
#include "halo/cards/shared/HaloAvatar.h"

#include <cmath>

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include "chrome/KitFonts.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

HaloAvatar::HaloAvatar(QString initials, double diameter, std::optional<QImage> image, Style style,
                       QWidget* parent)
    : QWidget(parent) {
    setValue(std::move(initials), diameter, std::move(image), style);
}

void HaloAvatar::setValue(QString initials, double diameter, std::optional<QImage> image, Style style) {
    initials_ = std::move(initials);
    diameter_ = diameter;
    image_ = std::move(image);
    style_ = style;
    // The size hint is computed from the diameter, so the diameter must be stored before this
    // line.
    setFixedSize(sizeHint());
    update();
}

QSize HaloAvatar::sizeHint() const {
    // Rounded up so a fractional diameter is not cut: 22.5 gives a 23 px square, in which a 22.5
    // px circle is drawn.
    const int side = static_cast<int>(std::ceil(diameter_));
    return {side, side};
}

void HaloAvatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(0, 0, diameter_, diameter_), initials_, image_, style_, this);
}

void HaloAvatar::paint(QPainter& painter, const QRectF& circle, const QString& initials,
                       const std::optional<QImage>& image, Style style, const QWidget* scheme) {
    namespace P = LibraryPalette;
    // The painter may belong to a caller, so each way out of this function has to restore it.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // An image that is present but null is drawn as initials, which also keeps zero sizes out of
    // the divisions below.
    if (image && !image->isNull()) {
        QPainterPath clip;
        clip.addEllipse(circle);
        // Intersecting keeps a clip the caller has already set.
        painter.setClipPath(clip, Qt::IntersectClip);
        // Fill the square, keeping the aspect ratio; the overflow is cropped.
        const QSizeF source = image->size();
        // The larger ratio covers the circle on both axes. A 200 by 100 image in a 20 px circle
        // scales by 0.2 to 40 by 20, and 10 px is cropped on each side.
        const double scale = std::max(circle.width() / source.width(), circle.height() / source.height());
        const QSizeF drawn = source * scale;
        const QRectF target(circle.center().x() - drawn.width() / 2, circle.center().y() - drawn.height() / 2,
                            drawn.width(), drawn.height());
        painter.drawImage(target, *image);
        painter.restore();
        return;
    }
    const bool accent = style == Style::accent;
    painter.setPen(Qt::NoPen);
    painter.setBrush((accent ? P::accent() : P::surface2()).resolved(scheme));
    painter.drawEllipse(circle);
    if (!accent) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(P::border().resolved(scheme), 1));
        // A 1 px pen is centred on its path, so the half-pixel inset keeps the border inside the
        // disc.
        painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    static const QFont letters = KitFonts::font(9, KitFonts::Weight::bold);
    painter.setFont(letters);
    painter.setPen((accent ? P::onAccent() : P::contentMuted()).resolved(scheme));
    painter.drawText(circle, Qt::AlignCenter | Qt::TextSingleLine, initials);
    painter.restore();
}

}  // namespace ruzovired
