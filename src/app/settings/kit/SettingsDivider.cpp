/*
 * A widget of fixed height 1 that stretches sideways and fills itself with the border colour,
 * except at its left end.
 */
#include "settings/kit/SettingsDivider.h"

#include <QtGui/QPainter>

#include "settings/kit/SettingsInk.h"

namespace ruzovired {

SettingsDivider::SettingsDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // At a width of 300 this fills x from 14 to 299, up to the right edge.
    painter.fillRect(QRect(14, 0, width() - 14, 1), SettingsInk::of(this).border());
}

}  // namespace ruzovired
