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
    setFixedSize(sizeHint());
    update();
}

QSize HaloAvatar::sizeHint() const {
    const int side = static_cast<int>(std::ceil(diameter_));
    return {side, side};
}

void HaloAvatar::paintEvent(QPaintEvent*) {
    namespace P = LibraryPalette;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle(0, 0, diameter_, diameter_);
    if (image_ && !image_->isNull()) {
        QPainterPath clip;
        clip.addEllipse(circle);
        painter.setClipPath(clip);
        // Fill the square, keeping the aspect ratio; the overflow is cropped.
        const QSizeF source = image_->size();
        const double scale = std::max(diameter_ / source.width(), diameter_ / source.height());
        const QSizeF drawn = source * scale;
        const QRectF target((diameter_ - drawn.width()) / 2, (diameter_ - drawn.height()) / 2, drawn.width(),
                            drawn.height());
        painter.drawImage(target, *image_);
        return;
    }
    const bool accent = style_ == Style::accent;
    painter.setPen(Qt::NoPen);
    painter.setBrush((accent ? P::accent() : P::surface2()).resolved(this));
    painter.drawEllipse(circle);
    if (!accent) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(P::border().resolved(this), 1));
        painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    static const QFont letters = KitFonts::font(9, KitFonts::Weight::bold);
    painter.setFont(letters);
    painter.setPen((accent ? P::onAccent() : P::contentMuted()).resolved(this));
    painter.drawText(circle, Qt::AlignCenter | Qt::TextSingleLine, initials_);
}

}  // namespace ruzovired
