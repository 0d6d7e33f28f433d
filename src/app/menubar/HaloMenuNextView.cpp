/*
 * Draws the next meeting's card from a stored meeting and a stored instant. The popup moves that
 * instant forward with `setNow` and repaints, and the starts line is worded afresh at each paint.
 * The height is a fixed sum that has to agree with the offsets used while painting, because the
 * popup stacks its entries by it.
 */
#include "menubar/HaloMenuNextView.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include "chrome/KitFonts.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

namespace {

constexpr double nextCardHeight = 2 + 8 + 15 + 2 + 17 + 2 + 15 + 9 + 4;

}  // namespace

HaloMenuNextView::HaloMenuNextView(HaloMenuMeetings::Next next, Instant now)
    : next_(std::move(next)), now_(now) {}

int HaloMenuNextView::height() {
    return int(nextCardHeight);
}

QString HaloMenuNextView::startsText() const {
    // Without a start the current instant stands in, so the card reads as a meeting starting now.
    return QString::fromStdString(
        HaloMenuMeetings::startsLine(next_.startsAt.value_or(now_), next_.endsAt, now_));
}

void HaloMenuNextView::paint(QPainter& painter, const QRectF& rect, const QWidget* scheme,
                             bool highlighted) const {
    // The popup uses one painter for all its entries, so pen, brush, font and hint are put back at
    // the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const auto colour = [&](const AdaptiveColor& color) {
        return highlighted ? QColor(Qt::white) : color.resolved(scheme);
    };
    const QRectF card = rect.adjusted(8, 2, -8, -4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(highlighted ? LibraryPalette::accent().resolved(scheme)
                                 : LibraryPalette::menuGlassFill().resolved(scheme));
    painter.drawRoundedRect(card, 10, 10);
    const QRectF content = card.adjusted(10, 8, -10, -9);
    double y = content.top();
    painter.setBrush(colour(LibraryPalette::accent()));
    painter.drawEllipse(QRectF(content.left(), y + 4.5, 6, 6));
    const QFont starts = KitFonts::monospacedDigits(11.5, KitFonts::Weight::semibold);
    painter.setFont(starts);
    painter.setPen(colour(LibraryPalette::accentInk()));
    // Keeps 16 px free for the "›", 10 for the mark and 6 between: in a 300 px row the content is
    // 264 wide and the text 248.
    const double textWidth = content.width() - (next_.item.offersRecord ? 16 : 0);
    painter.drawText(QRectF(content.left() + 12, y, textWidth - 12, 15), Qt::AlignLeft | Qt::AlignVCenter,
                     startsText());
    y += 17;
    const QFont title = KitFonts::font(13, KitFonts::Weight::semibold);
    painter.setFont(title);
    painter.setPen(colour(LibraryPalette::content()));
    painter.drawText(
        QRectF(content.left(), y, textWidth, 17), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(title).elidedText(QString::fromStdString(next_.item.title), Qt::ElideRight, textWidth));
    y += 19;
    const QFont detail = KitFonts::monospacedDigits(11.5);
    painter.setFont(detail);
    painter.setPen(colour(LibraryPalette::contentMuted()));
    painter.drawText(
        QRectF(content.left(), y, textWidth, 15), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(detail).elidedText(QString::fromStdString(next_.detail), Qt::ElideRight, textWidth));
    if (next_.item.offersRecord) {
        painter.setFont(KitFonts::font(13));
        painter.drawText(QRectF(content.right() - 10, content.top(), 10, content.height()),
                         Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("\u203a"));
    }
    painter.restore();
}

}  // namespace ruzovired
