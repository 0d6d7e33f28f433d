/*
 * Draws a company's mark inside a rounded square, picking the face at paint time from whichever
 * alternative the mark holds. The painter is first clipped to the rounded outline, so a face can
 * simply fill the whole square; the clip is then dropped and the border stroked on top. A logo is
 * looked up during the paint itself, and the initials that come with it stand in when no usable
 * image is returned. The setters only store their value and schedule a repaint.
 */
#include "library/marks/CompanyMarkView.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include "chrome/KitVectorMarks.h"
#include "library/LibraryPalette.h"
#include "library/marks/IdentityRamp.h"
#include "menubar/OrvikMark.h"

namespace ruzovired {

namespace {

constexpr double kMarkCorner = 8;
constexpr double kMarkBorder = 0.5;
const QColor kMarkBrandAmber = QColor::fromRgbF(0.902, 0.604, 0.141);

}  // namespace

CompanyMarkView::CompanyMarkView(MeetingsList::Mark mark, ImageLookup image, QWidget* parent)
    : QWidget(parent), mark_(std::move(mark)), image_(std::move(image)) {
    setFixedSize(kSide, kSide);
    setAttribute(Qt::WA_TranslucentBackground);
}

void CompanyMarkView::setMark(MeetingsList::Mark mark) {
    // An equal mark leaves the tile as it is, so refreshing a row with unchanged data costs no
    // repaint.
    if (mark == mark_) {
        return;
    }
    mark_ = std::move(mark);
    update();
}

void CompanyMarkView::setImageLookup(ImageLookup image) {
    // Two std::function values cannot be compared, so a new lookup repaints even when it would
    // give the same image.
    image_ = std::move(image);
    update();
}

void CompanyMarkView::paintInitials(QPainter& painter, const MeetingsList::Initials& initials,
                                    bool dark) const {
    const auto tint = IdentityRamp::tint(initials.rampIndex, dark);
    painter.fillRect(rect(), tint.bg);
    QFont font = painter.font();
    font.setPointSizeF(13.04);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(tint.fg);
    painter.drawText(rect(), Qt::AlignCenter, QString::fromStdString(initials.letter));
}

void CompanyMarkView::paintEvent(QPaintEvent* /*event*/) {
    namespace P = LibraryPalette;
    const bool dark = !P::drawsLight(this);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF tile(0, 0, kSide, kSide);
    QPainterPath outline;
    outline.addRoundedRect(tile, kMarkCorner, kMarkCorner);
    painter.save();
    painter.setClipPath(outline);
    std::visit(
        [&](const auto& mark) {
            using T = std::decay_t<decltype(mark)>;
            if constexpr (std::is_same_v<T, MeetingsList::Logo>) {
                const auto image = image_ ? image_(mark.url) : std::nullopt;
                // An unset lookup, a lookup without an answer and a null image all end in the
                // initials.
                if (!image || image->isNull()) {
                    paintInitials(painter, mark.fallback, dark);
                    return;
                }
                // Fill the tile keeping the proportions; the clip cuts what overflows.
                const QSizeF scaled =
                    QSizeF(image->size()).scaled(tile.size(), Qt::KeepAspectRatioByExpanding);
                // A 60 × 30 image keeps its size, since its height already covers the tile, and
                // lands at x = 15 - 30 = -15, so 15 points are cut from either side.
                const QRectF target(tile.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
                painter.drawImage(target, *image);
            } else if constexpr (std::is_same_v<T, MeetingsList::Initials>) {
                paintInitials(painter, mark, dark);
            } else if constexpr (std::is_same_v<T, MeetingsList::Orvik>) {
                painter.fillRect(tile, kMarkBrandAmber);
                const QRectF frame(tile.center() - QPointF(8, 10), QSizeF(16, 20));
                painter.fillPath(OrvikMark::path(OrvikMark::Crop::menuBar, frame),
                                 P::onAccent().resolved(this));
            } else {
                painter.fillRect(tile, dark ? P::surface2().resolved(this) : QColor(0, 0, 0, 20));
                const QColor glyph =
                    dark ? P::contentMuted().resolved(this) : QColor::fromRgbF(0.42, 0.42, 0.42);
                KitVectorMarks::draw(painter, QRectF(tile.center() - QPointF(6, 6), QSizeF(12, 12)),
                                     KitMark::phone, glyph);
            }
        },
        mark_);
    painter.restore();
    // A pen straddles its path, so the path moves in by half the 0.5 width: the stroke then ends
    // on the tile's edge, and the radius shrinks alike to 7.75 to keep the curves parallel.
    const double inset = kMarkBorder / 2;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(dark ? P::border().resolved(this) : QColor(0, 0, 0, 26), kMarkBorder));
    painter.drawRoundedRect(tile.adjusted(inset, inset, -inset, -inset), kMarkCorner - inset,
                            kMarkCorner - inset);
}

}  // namespace ruzovired
