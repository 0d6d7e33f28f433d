/*
 * Draws and runs a button with two click areas, split by a one pixel divider. primaryWidth
 * measures the text, and the size hint, both halves, hit testing and painting all derive from it,
 * so they agree on where the divider lies. Pointer events update the two hover flags, a press
 * notes the half it began on, and a release runs that half's action only if it ends there too. The
 * text and the actions are set separately and in either order.
 */
#include "halo/cards/meeting/HaloMeetingSplitButton.h"

#include <cmath>

#include <QtGui/QFontMetricsF>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include "appearance/AppearanceService.h"
#include "chrome/KitFonts.h"
#include "chrome/KitShapes.h"
#include "chrome/KitSymbols.h"
#include "halo/cards/meeting/HaloMeetingCardFonts.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

namespace {

constexpr int kSplitLeading = 10;
constexpr int kSplitTrailing = 11;
constexpr int kSplitTile = 20;
constexpr int kSplitGap = 8;

const QFont& splitDetailFont() {
    static const QFont font = KitFonts::font(11);
    return font;
}

}  // namespace

HaloMeetingSplitButton::HaloMeetingSplitButton(QWidget* parent) : QWidget(parent) {
    // Without tracking, moves arrive only while a button is held, and the hover flags would not
    // follow a free pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void HaloMeetingSplitButton::setPrimary(const HaloMeetingCardTexts::Primary& primary) {
    if (primary == primary_) {
        return;
    }
    primary_ = primary;
    setAccessibleName(
        QString::fromStdString(primary.detail ? primary.title + ", " + *primary.detail : primary.title));
    // The width depends on the text and the size policy is fixed, so a new title or detail needs a
    // new layout as well as a repaint.
    updateGeometry();
    update();
}

void HaloMeetingSplitButton::setActions(std::function<void()> onPrimary, std::function<void()> onChevron) {
    onPrimary_ = std::move(onPrimary);
    onChevron_ = std::move(onChevron);
}

// The text column is as wide as the longer of the title and the detail, where the detail also
// needs 6 px for its dot and 4 px of gap. A title of 60 and a detail of 70 give max(60, 80) = 80,
// so the half is 10 + 20 + 8 + 80 + 11 = 129 px.
int HaloMeetingSplitButton::primaryWidth() const {
    const QFontMetricsF title(HaloMeetingCardFonts::actionFont());
    double text = title.horizontalAdvance(QString::fromStdString(primary_.title));
    if (primary_.detail) {
        const QFontMetricsF detail(splitDetailFont());
        text = std::max(text, 6 + 4 + detail.horizontalAdvance(QString::fromStdString(*primary_.detail)));
    }
    return kSplitLeading + kSplitTile + kSplitGap + static_cast<int>(std::ceil(text)) + kSplitTrailing;
}

QRect HaloMeetingSplitButton::primaryHalf() const {
    return {0, 0, primaryWidth(), height()};
}

// The extra pixel is the divider, which belongs to neither half: with a main half of 129 px the
// divider is at x = 129 and the chevron half starts at 130.
QRect HaloMeetingSplitButton::chevronHalf() const {
    return {primaryWidth() + 1, 0, kChevronWidth, height()};
}

QSize HaloMeetingSplitButton::sizeHint() const {
    return {primaryWidth() + 1 + kChevronWidth, kHeight};
}

void HaloMeetingSplitButton::setHoveredForDisplay(bool primary, bool chevron) {
    primaryHovered_ = primary;
    chevronHovered_ = chevron;
    update();
}

void HaloMeetingSplitButton::followPointer(QPointF at) {
    const bool onPrimary = primaryHalf().contains(at.toPoint());
    const bool onChevron = chevronHalf().contains(at.toPoint());
    // Repaints only when a flag flips, not on every pixel of movement.
    if (onPrimary != primaryHovered_ || onChevron != chevronHovered_) {
        setHoveredForDisplay(onPrimary, onChevron);
    }
}

void HaloMeetingSplitButton::mouseMoveEvent(QMouseEvent* event) {
    followPointer(event->position());
}

void HaloMeetingSplitButton::mousePressEvent(QMouseEvent* event) {
    // The flags must be current before the next line, which reads them to decide where the press
    // began.
    followPointer(event->position());
    // A press of another button, or one on the divider, stores 0, so the release that follows runs
    // nothing.
    pressed_ = event->button() != Qt::LeftButton ? 0 : primaryHovered_ ? 1 : chevronHovered_ ? 2 : 0;
}

void HaloMeetingSplitButton::mouseReleaseEvent(QMouseEvent* event) {
    const int began = pressed_;
    // Cleared before any action runs and for every button, so one press can lead to at most one
    // action.
    pressed_ = 0;
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPoint at = event->position().toPoint();
    // Copies: an action may replace this button's actions.
    if (began == 1 && primaryHalf().contains(at) && onPrimary_) {
        const auto action = onPrimary_;
        action();
    } else if (began == 2 && chevronHalf().contains(at) && onChevron_) {
        const auto action = onChevron_;
        action();
    }
}

void HaloMeetingSplitButton::leaveEvent(QEvent* event) {
    // Only the hover flags are cleared. A press dragged out and back still counts if it is
    // released on the half it began on.
    setHoveredForDisplay(false, false);
    QWidget::leaveEvent(event);
}

void HaloMeetingSplitButton::paintEvent(QPaintEvent*) {
    namespace P = LibraryPalette;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool light = AppearanceService::drawsLight(this);
    const QRectF area(rect());
    const QPainterPath shape = KitShapes::roundedRect(area, kRadius);
    painter.fillPath(shape, (light ? P::surface() : P::surface2()).resolved(this));
    painter.save();
    // The clip keeps the square hover fills and the divider inside the rounded corners; it is
    // lifted before the glyphs, the text and the border are drawn.
    painter.setClipPath(shape);
    if (primaryHovered_) {
        painter.fillRect(primaryHalf(), P::rowHover().resolved(this));
    }
    if (chevronHovered_) {
        painter.fillRect(chevronHalf(), P::rowHover().resolved(this));
    }
    painter.fillRect(QRectF(primaryWidth(), 0, 1, height()),
                     (light ? P::border() : P::borderStrong()).resolved(this));
    painter.restore();
    paintPrimary(painter, primaryHalf());
    const QRectF chevron = chevronHalf();
    KitSymbols::draw(painter, QRectF(chevron.center() - QPointF(4.5, 4.5), QSizeF(9, 9)),
                     QStringLiteral("chevron.down"), P::content().resolved(this));
    // Drawn last so that the hover fills do not cover the border.
    painter.fillPath(KitShapes::innerBorder(area, kRadius, 1), P::borderStrong().resolved(this));
}

void HaloMeetingSplitButton::paintPrimary(QPainter& painter, const QRectF& half) {
    namespace P = LibraryPalette;
    const QColor ink = P::content().resolved(this);
    const QRectF tile(half.left() + kSplitLeading, (height() - kSplitTile) / 2.0, kSplitTile, kSplitTile);
    painter.fillPath(KitShapes::roundedRect(tile, 5), P::rowHover().resolved(this));
    if (primary_.icon == HaloMeetingCardTexts::Icon::dot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(tile.center(), 3.75, 3.75);
    } else {
        KitSymbols::draw(painter, QRectF(tile.center() - QPointF(6.75, 4.5), QSizeF(13.5, 9)),
                         QStringLiteral("video.fill"), ink);
    }
    // The left edge is 10 + 20 + 8 = 38, the same sum that primaryWidth puts before the text.
    const double textLeft = tile.right() + kSplitGap;
    const QFontMetricsF title(HaloMeetingCardFonts::actionFont());
    const QFontMetricsF detail(splitDetailFont());
    const double block = title.height() + (primary_.detail ? detail.height() : 0);
    // Title and detail are centred as one block: at height 40, with lines of 16 and 14, the title
    // starts at y = 5 and the detail at 21. Without a detail the title is centred alone.
    double y = (height() - block) / 2;
    painter.setPen(ink);
    painter.setFont(HaloMeetingCardFonts::actionFont());
    painter.drawText(QPointF(textLeft, y + title.ascent()), QString::fromStdString(primary_.title));
    if (!primary_.detail) {
        return;
    }
    y += title.height();
    painter.setPen(Qt::NoPen);
    painter.setBrush(P::statusOk().resolved(this));
    painter.drawEllipse(QRectF(textLeft, y + (detail.height() - 6) / 2, 6, 6));
    QColor faded = ink;
    // Scales the ink's own alpha, so an ink that is already translucent gets fainter still.
    faded.setAlphaF(faded.alphaF() * 0.68);
    painter.setPen(faded);
    painter.setFont(splitDetailFont());
    // The 10 px are the dot's 6 and the gap of 4 that primaryWidth reserves; change them together.
    painter.drawText(QPointF(textLeft + 10, y + detail.ascent()), QString::fromStdString(*primary_.detail));
}

}  // namespace ruzovired
