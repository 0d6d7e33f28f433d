/*
 * Measures and paints one menu entry: a separator, a section header or a row. The constructor
 * prepares the wrapped subtitle once, height() sizes the entry from it, and paint() places
 * everything with the same constants, so the two have to change together. Within a row, paint()
 * works inward from the right edge through the submenu mark, the shortcut and the badge, and the
 * title gets the width that is left.
 */
#include "menubar/HaloMenuRowView.h"

#include <algorithm>
#include <cmath>

#include <QtGui/QFontMetricsF>
#include <QtGui/QKeySequence>
#include <QtGui/QPainter>

#include "chrome/KitFonts.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

namespace {

constexpr double haloRowLineHeight = 22;
// The menu is 300 px wide and a row keeps 14 px each side.
constexpr double haloRowContentWidth = 300 - 2 * 14;
// The subtitle's band starts 4 px above the bottom of the 22 px title line; the title's text is
// centred in its own band.
constexpr double haloRowSubtitleTop = 18;
constexpr double haloRowSubtitleLine = 16;

QFont haloRowSubtitleFont() {
    return KitFonts::monospacedDigits(11);
}

void haloRowSectionHeader(QPainter& painter, const QRectF& content, const HaloMenuItem& item,
                          const QWidget* scheme) {
    painter.setFont(KitFonts::font(11, KitFonts::Weight::semibold));
    painter.setPen(LibraryPalette::contentFaint().resolved(scheme));
    painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(item.title));
}

// Draws the badge chip with its right edge at `right`; returns its width.
double haloRowBadge(QPainter& painter, double right, const QString& text, const QColor& ink, bool highlighted,
                    const QWidget* scheme) {
    const QFont small = KitFonts::font(10.5, KitFonts::Weight::medium);
    const double width = QFontMetricsF(small).horizontalAdvance(text) + 12;
    // Starting 4 px down, the 14 px chip is centred in the 22 px title line, and a radius of 7
    // rounds its ends fully. The 12 px added to the text's width leave 6 on each side.
    const QRectF chip(right - width, 4, width, 14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(highlighted ? QColor(255, 255, 255, 60) : LibraryPalette::surface2().resolved(scheme));
    painter.drawRoundedRect(chip, 7, 7);
    // The painter keeps this small font after the call, so paint() sets the row's font again
    // before it draws the title.
    painter.setFont(small);
    painter.setPen(highlighted ? ink : LibraryPalette::contentMuted().resolved(scheme));
    painter.drawText(chip, Qt::AlignCenter, text);
    return width;
}

QColor haloRowInk(const HaloMenuItem& item, bool highlighted, const QWidget* scheme) {
    if (highlighted)
        return Qt::white;
    // Tested before the risk styling, so a disabled risk entry is drawn muted.
    if (item.styling == HaloMenuItem::Styling::muted || !item.enabled)
        return LibraryPalette::contentMuted().resolved(scheme);
    if (item.styling == HaloMenuItem::Styling::risk)
        return LibraryPalette::statusRiskInk().resolved(scheme);
    return LibraryPalette::content().resolved(scheme);
}

}  // namespace

HaloMenuRowView::HaloMenuRowView(const HaloMenuItem& item) : item_(&item) {
    // Separators and section headers drop their subtitle here, which is what keeps them at their
    // fixed heights. The subtitle's text is taken once, while title, shortcut and badge are read
    // from the item at every paint.
    if (item.subtitle && !item.isSeparator && item.styling != HaloMenuItem::Styling::sectionHeader)
        subtitle_.emplace(QString::fromStdString(*item.subtitle), haloRowSubtitleFont(), haloRowContentWidth);
}

int HaloMenuRowView::height() const {
    if (item_->isSeparator)
        return 9;
    if (!subtitle_)
        return int(haloRowLineHeight);
    // A subtitle up to 16 px tall gives 18 + 16 + 2 = 36; one of 31.5 px gives 51.5, rounded up to
    // 52 so that its last line keeps its room.
    return int(std::ceil(haloRowSubtitleTop + std::max(haloRowSubtitleLine, subtitle_->height()) + 2));
}

bool HaloMenuRowView::acts() const {
    // An enabled row with neither a key nor a submenu has nothing to fire or open, so it does not
    // act.
    return item_->enabled && !item_->isSeparator && item_->styling != HaloMenuItem::Styling::sectionHeader &&
           (!item_->key.empty() || !item_->submenu.empty());
}

void HaloMenuRowView::paint(QPainter& painter, const QRectF& rect, const QWidget* scheme,
                            bool highlighted) const {
    const HaloMenuItem& item = *item_;
    painter.save();
    // Everything below is drawn relative to the entry's own top left corner; the restore at the
    // end undoes this shift along with the pens, brushes and fonts.
    painter.translate(rect.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF local(0, 0, rect.width(), rect.height());
    const QRectF content = local.adjusted(14, 0, -14, 0);
    if (item.isSeparator) {
        // One pixel at offset 4 of the 9 px height leaves 4 px above and 4 below.
        painter.fillRect(QRectF(14, 4, local.width() - 28, 1), LibraryPalette::border().resolved(scheme));
    } else if (item.styling == HaloMenuItem::Styling::sectionHeader) {
        haloRowSectionHeader(painter, content, item, scheme);
    } else {
        // A disabled row ignores the highlight, so it gets neither the accent fill nor the white
        // ink.
        highlighted = highlighted && item.enabled;
        if (highlighted) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(LibraryPalette::accent().resolved(scheme));
            painter.drawRoundedRect(local.adjusted(5, 1, -5, -1), 5, 5);
        }
        const QColor ink = haloRowInk(item, highlighted, scheme);
        // The right edge still free. In a 300 px row it starts at 286; a submenu mark moves it to
        // 270, a 40 px shortcut to 218 and a 30 px badge to 180, which leaves the title 180 - 14 =
        // 166 px before it is elided.
        double right = content.right();
        const QFont font = KitFonts::font(13);
        painter.setFont(font);
        if (!item.submenu.empty()) {
            painter.setPen(ink);
            painter.drawText(QRectF(right - 10, 0, 10, haloRowLineHeight), Qt::AlignRight | Qt::AlignVCenter,
                             QStringLiteral("\u203a"));
            right -= 16;
        }
        if (!item.shortcut.empty()) {
            const QString text =
                QKeySequence(QString::fromStdString(item.shortcut)).toString(QKeySequence::NativeText);
            painter.setPen(highlighted ? ink : LibraryPalette::contentFaint().resolved(scheme));
            const double width = QFontMetricsF(font).horizontalAdvance(text);
            painter.drawText(QRectF(right - width, 0, width, haloRowLineHeight),
                             Qt::AlignRight | Qt::AlignVCenter, text);
            right -= width + 12;
        }
        if (item.badge) {
            right -=
                haloRowBadge(painter, right, QString::fromStdString(*item.badge), ink, highlighted, scheme) +
                8;
            painter.setFont(font);
        }
        painter.setPen(ink);
        const double titleWidth = right - content.left();
        painter.drawText(
            QRectF(content.left(), 0, titleWidth, haloRowLineHeight), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(font).elidedText(QString::fromStdString(item.title), Qt::ElideRight, titleWidth));
        if (subtitle_) {
            // A subtitle shorter than 16 px is centred in that band, so one of 12 px starts at 20;
            // a taller one starts at 18 and grows downwards.
            const double top =
                haloRowSubtitleTop + std::max(0.0, (haloRowSubtitleLine - subtitle_->height()) / 2);
            subtitle_->draw(painter, QPointF(content.left(), top),
                            highlighted ? ink : LibraryPalette::contentMuted().resolved(scheme));
        }
    }
    painter.restore();
}

}  // namespace ruzovired
