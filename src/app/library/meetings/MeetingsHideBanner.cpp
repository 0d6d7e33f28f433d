/*
 * Paints a one-line strip by hand and lays accessible areas over its Undo and close glyph.
 * Painting, mouse hits and those areas all read undoRect and dismissRect, so a change there moves
 * all three together. textRoom first reserves space for the actions that are set, and undoRect
 * then places Undo after the sentence as cut to that room. Which actions exist is settled in the
 * constructor.
 */
#include "library/meetings/MeetingsHideBanner.h"

#include <cmath>

#include <QtGui/QFontMetricsF>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include "chrome/AccessibleClickArea.h"
#include "chrome/KitFonts.h"
#include "library/LibraryPalette.h"
#include "library/MeetingsList.h"
#include "settings/kit/SettingsInk.h"

namespace ruzovired {

namespace {

constexpr double kHideBannerSpacing = 8;
constexpr double kHideBannerDismiss = 16;

QString meetingsBannerText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// Measured in semibold, the weight paintEvent draws Undo with; another weight would put the hit
// area off the word.
double meetingsBannerUndoWidth() {
    return QFontMetricsF(KitFonts::font(11.76, KitFonts::Weight::semibold))
        .horizontalAdvance(meetingsBannerText(MeetingsList::undo));
}

double meetingsBannerSeparatorWidth() {
    return QFontMetricsF(KitFonts::font(11.76))
        .horizontalAdvance(meetingsBannerText(MeetingsList::separator));
}

}  // namespace

MeetingsHideBanner::MeetingsHideBanner(const QString& text, bool isError, std::optional<Action> onUndo,
                                       std::optional<Action> onDismiss, QWidget* parent)
    : QWidget(parent),
      text_(text),
      isError_(isError),
      onUndo_(std::move(onUndo)),
      onDismiss_(std::move(onDismiss)) {
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (onUndo_) {
        // The action also stays in onUndo_, where the mouse handler and the geometry look for it.
        undoControl_ = new AccessibleClickArea(meetingsBannerText(MeetingsList::undo), *onUndo_, this);
    }
    if (onDismiss_) {
        dismissControl_ = new AccessibleClickArea(QStringLiteral("Dismiss"), *onDismiss_, this);
    }
}

void MeetingsHideBanner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (undoControl_ != nullptr) {
        // The rectangles depend on the widget's size, so the areas are placed again on each
        // resize. Undo's area reaches 2 points past the word on both sides.
        undoControl_->cover(undoRect().adjusted(-2, 4, 2, -4));
    }
    if (dismissControl_ != nullptr) {
        dismissControl_->cover(dismissRect().adjusted(0, 4, 0, -4));
    }
}

QSize MeetingsHideBanner::sizeHint() const {
    // The width is only a hint, as the policy expands sideways; the height is fixed at one line of
    // text plus 16.
    return {200, static_cast<int>(std::ceil(QFontMetricsF(KitFonts::font(11.76)).height() + 16))};
}

double MeetingsHideBanner::textRoom() const {
    // The 56 is a margin of 28 on each side. With only the close glyph, a strip 400 wide leaves
    // 400 - 56 - (8 + 16) = 320 for the text.
    double room = width() - 56.0;
    if (onUndo_) {
        // Two gaps: one between the sentence and the separator, one between the separator and
        // Undo.
        room -= 2 * kHideBannerSpacing + meetingsBannerSeparatorWidth() + meetingsBannerUndoWidth();
    }
    if (onDismiss_) {
        room -= kHideBannerSpacing + kHideBannerDismiss;
    }
    // A strip narrower than its reserved parts gives 0 rather than a negative width.
    return std::max(0.0, room);
}

QRectF MeetingsHideBanner::undoRect() const {
    if (!onUndo_) {
        return {};
    }
    const QFontMetricsF metrics(KitFonts::font(11.76));
    // Undo follows a short sentence directly and stops moving once the text fills its room. A text
    // 100 wide with room for 300 puts Undo at 28 + 100 + 16 plus the separator's width.
    const double textWidth = std::min(metrics.horizontalAdvance(text_), textRoom());
    const double x = 28 + textWidth + 2 * kHideBannerSpacing + meetingsBannerSeparatorWidth();
    return {x, 0, meetingsBannerUndoWidth(), static_cast<double>(height())};
}

QRectF MeetingsHideBanner::dismissRect() const {
    if (!onDismiss_) {
        return {};
    }
    return {width() - 28.0 - kHideBannerDismiss, 0, kHideBannerDismiss, static_cast<double>(height())};
}

void MeetingsHideBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto ink = SettingsInk::of(this);
    const auto font = KitFonts::font(11.76);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(isError_ ? LibraryPalette::statusRiskInk().resolved(this) : ink.content());
    const auto shown = metrics.elidedText(text_, Qt::ElideRight, textRoom());
    painter.drawText(QRectF(28, 0, textRoom(), height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    if (onUndo_) {
        const auto undo = undoRect();
        // Steps back from Undo by the same gap and width that undoRect added, so the separator
        // sits between the two.
        const double separatorX = undo.left() - kHideBannerSpacing - meetingsBannerSeparatorWidth();
        painter.setPen(ink.contentFaint());
        painter.drawText(QRectF(separatorX, 0, meetingsBannerSeparatorWidth() + 1, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, meetingsBannerText(MeetingsList::separator));
        painter.setFont(KitFonts::font(11.76, KitFonts::Weight::semibold));
        painter.setPen(ink.content());
        painter.drawText(undo.adjusted(0, 0, 1, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         meetingsBannerText(MeetingsList::undo));
    }
    if (onDismiss_) {
        const auto centre = dismissRect().center();
        painter.setPen(QPen(ink.contentMuted(), 1.5, Qt::SolidLine, Qt::RoundCap));
        // The two strokes form a cross 7 points wide, centred in the 16-point slot.
        painter.drawLine(centre + QPointF(-3.5, -3.5), centre + QPointF(3.5, 3.5));
        painter.drawLine(centre + QPointF(-3.5, 3.5), centre + QPointF(3.5, -3.5));
    }
    painter.fillRect(QRectF(0, height() - 1, width(), 1), ink.border());
}

void MeetingsHideBanner::mouseReleaseEvent(QMouseEvent* event) {
    const auto at = event->position();
    // The rectangles are empty without their action, and a release outside both does nothing.
    if (onUndo_ && undoRect().contains(at)) {
        (*onUndo_)();
    } else if (onDismiss_ && dismissRect().contains(at)) {
        (*onDismiss_)();
    }
}

}  // namespace ruzovired
