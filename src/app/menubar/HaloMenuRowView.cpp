#include "menubar/HaloMenuRowView.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QKeySequence>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include "chrome/KitFonts.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

HaloMenuRowView::HaloMenuRowView(HaloMenuItem item, QWidget* parent)
    : QWidget(parent), item_(std::move(item)) {
    setFixedHeight(sizeHint().height());
    setMinimumWidth(item_.isSeparator ? 0 : 220);
}

QSize HaloMenuRowView::sizeHint() const {
    if (item_.isSeparator)
        return QSize(300, 9);
    if (item_.styling == HaloMenuItem::Styling::sectionHeader)
        return QSize(300, 22);
    return QSize(300, item_.subtitle ? 36 : 22);
}

void HaloMenuRowView::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted)
        return;
    highlighted_ = highlighted && item_.enabled && !item_.isSeparator;
    update();
}

void HaloMenuRowView::enterEvent(QEnterEvent*) {
    if (hovered)
        hovered();
}

void HaloMenuRowView::leaveEvent(QEvent*) {
    if (item_.submenu.empty())
        setHighlighted(false);
}

void HaloMenuRowView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && item_.enabled && activated)
        activated();
}

void HaloMenuRowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (item_.isSeparator) {
        painter.fillRect(QRectF(14, 4, width() - 28, 1), LibraryPalette::border().resolved(this));
        return;
    }
    const QRectF content = QRectF(rect()).adjusted(14, 0, -14, 0);
    if (item_.styling == HaloMenuItem::Styling::sectionHeader) {
        painter.setFont(KitFonts::font(11, KitFonts::Weight::semibold));
        painter.setPen(LibraryPalette::contentFaint().resolved(this));
        painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(item_.title));
        return;
    }
    if (highlighted_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(LibraryPalette::accent().resolved(this));
        painter.drawRoundedRect(QRectF(rect()).adjusted(5, 1, -5, -1), 5, 5);
    }
    QColor ink = LibraryPalette::content().resolved(this);
    if (item_.styling == HaloMenuItem::Styling::risk)
        ink = LibraryPalette::statusRiskInk().resolved(this);
    if (item_.styling == HaloMenuItem::Styling::muted || !item_.enabled)
        ink = LibraryPalette::contentMuted().resolved(this);
    if (highlighted_)
        ink = Qt::white;
    double right = content.right();
    const QFont font = KitFonts::font(13);
    painter.setFont(font);
    if (!item_.submenu.empty()) {
        painter.setPen(ink);
        painter.drawText(QRectF(right - 10, 0, 10, 22), Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("\u203a"));
        right -= 16;
    }
    if (!item_.shortcut.empty()) {
        const QString text =
            QKeySequence(QString::fromStdString(item_.shortcut)).toString(QKeySequence::NativeText);
        painter.setPen(highlighted_ ? ink : LibraryPalette::contentFaint().resolved(this));
        const double width = QFontMetricsF(font).horizontalAdvance(text);
        painter.drawText(QRectF(right - width, 0, width, 22), Qt::AlignRight | Qt::AlignVCenter, text);
        right -= width + 12;
    }
    if (item_.badge) {
        const QFont small = KitFonts::font(10.5, KitFonts::Weight::medium);
        const QString text = QString::fromStdString(*item_.badge);
        const double width = QFontMetricsF(small).horizontalAdvance(text) + 12;
        const QRectF chip(right - width, 4, width, 14);
        painter.setPen(Qt::NoPen);
        painter.setBrush(highlighted_ ? QColor(255, 255, 255, 60)
                                      : LibraryPalette::surface2().resolved(this));
        painter.drawRoundedRect(chip, 7, 7);
        painter.setFont(small);
        painter.setPen(highlighted_ ? ink : LibraryPalette::contentMuted().resolved(this));
        painter.drawText(chip, Qt::AlignCenter, text);
        painter.setFont(font);
        right -= width + 8;
    }
    painter.setPen(ink);
    const double titleWidth = right - content.left();
    painter.drawText(
        QRectF(content.left(), 0, titleWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(font).elidedText(QString::fromStdString(item_.title), Qt::ElideRight, titleWidth));
    if (item_.subtitle) {
        const QFont small = KitFonts::monospacedDigits(11);
        painter.setFont(small);
        painter.setPen(highlighted_ ? ink : LibraryPalette::contentMuted().resolved(this));
        painter.drawText(QRectF(content.left(), 18, titleWidth, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(small).elidedText(QString::fromStdString(*item_.subtitle),
                                                         Qt::ElideRight, titleWidth));
    }
}

}  // namespace ruzovired
