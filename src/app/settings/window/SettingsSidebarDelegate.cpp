#include "settings/window/SettingsSidebarDelegate.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include "chrome/KitFonts.h"
#include "settings/SettingsPane.h"
#include "settings/kit/SettingsInk.h"
#include "settings/window/SettingsSidebarLabel.h"

namespace ruzovired {
namespace {

// Rows stand 2 pixels apart: each row's highlight leaves one pixel free above and below.
constexpr int kSidebarRowGap = 1;
constexpr int kSidebarPaddingH = 8;
constexpr double kSidebarHighlightRadius = 6;

// The dark scheme's raised surface is within a few levels of the dark sidebar, so the selected row
// is lifted by a veil of white there instead, as the light scheme darkens it by a veil of black.
QColor sidebarHighlight(const SettingsInk& ink) {
    return ink.scheme == ColorScheme::dark ? QColor::fromRgbF(1, 1, 1, 0.12F) : ink.surface2();
}

}  // namespace

void SettingsSidebarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    const QVariant pane = index.data(kPaneRole);
    if (!pane.isValid()) {
        paintHeader(*painter, option, index);
        return;
    }
    const SettingsInk ink = SettingsInk::of(option.widget);
    const QRect row = option.rect.adjusted(0, kSidebarRowGap, 0, -kSidebarRowGap);
    if (option.state & QStyle::State_Selected) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath highlight;
        highlight.addRoundedRect(QRectF(row), kSidebarHighlightRadius, kSidebarHighlightRadius);
        painter->fillPath(highlight, sidebarHighlight(ink));
        painter->restore();
    }
    SettingsSidebarLabel::paint(*painter, row.adjusted(kSidebarPaddingH, 0, -kSidebarPaddingH, 0),
                                static_cast<SettingsPane>(pane.toInt()), ink.scheme, ink.content());
    if (option.state & QStyle::State_HasFocus) {
        // The keyboard's place in the list, drawn only while the list has focus.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath ring;
        ring.addRoundedRect(QRectF(row).adjusted(0.75, 0.75, -0.75, -0.75), kSidebarHighlightRadius,
                            kSidebarHighlightRadius);
        painter->setPen(QPen(option.palette.color(QPalette::Highlight), 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(ring);
        painter->restore();
    }
}

void SettingsSidebarDelegate::paintHeader(QPainter& painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    const SettingsInk ink = SettingsInk::of(option.widget);
    painter.save();
    painter.setFont(KitFonts::font(kHeaderPixels, KitFonts::Weight::semibold));
    painter.setPen(ink.contentMuted());
    // Ten pixels of clear space above the header, its own four, and two below it.
    const QRect text = option.rect.adjusted(kSidebarPaddingH, 14, -kSidebarPaddingH, -2);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
    painter.restore();
}

QSize SettingsSidebarDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int height = index.data(kPaneRole).isValid() ? kRowHeight : kHeaderHeight;
    return {option.rect.width(), height};
}

}  // namespace ruzovired
