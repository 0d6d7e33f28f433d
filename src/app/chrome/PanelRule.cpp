/*
 * Draws a separator by filling a widget of fixed height, resolving its colour at each paint so
 * that a repaint picks up the current scheme.
 */
#include "chrome/PanelRule.h"

#include <QtGui/QPainter>

#include "library/LibraryPalette.h"

namespace ruzovired {

PanelRule::PanelRule(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(1);
}

void PanelRule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), LibraryPalette::hairline().resolved(this));
}

}  // namespace ruzovired
