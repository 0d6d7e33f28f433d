/*
 * Stacks rows in a vertical layout and paints a rounded card behind them, reading the colours at
 * each paint.
 */
#include "settings/kit/SettingsGroup.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QVBoxLayout>

#include "settings/kit/SettingsInk.h"

namespace ruzovired {

SettingsGroup::SettingsGroup(QWidget* parent) : QWidget(parent), rows_(new QVBoxLayout(this)) {
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    // Without rows the layout asks for no height; 2 leaves room for the top and bottom lines of
    // the outline.
    setMinimumHeight(2);
}

void SettingsGroup::addRow(QWidget* row) {
    // The layout makes the row a child of the card, which then deletes it with itself.
    rows_->addWidget(row);
}

void SettingsGroup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto ink = SettingsInk::of(this);
    QPainterPath card;
    // The half-unit inset keeps the 1-wide outline within the widget.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    painter.fillPath(card, ink.surface());
    painter.setPen(QPen(ink.border(), 1));
    painter.drawPath(card);
}

}  // namespace ruzovired
