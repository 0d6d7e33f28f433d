/*
 * Wraps a ready-made content widget in a padded column and paints the rounded panel behind it,
 * resolving its colours at each paint.
 */
#include "library/sheets/LibrarySheetCard.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>

#include "library/LibraryPalette.h"

namespace ruzovired {

namespace {

constexpr double kSheetCorner = 10;

}  // namespace

LibrarySheetCard::LibrarySheetCard(QWidget* content, QWidget* parent) : QFrame(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(8);
    // The content now belongs to the card, so deleting the card also destroys the content and its
    // buttons.
    content->setParent(this);
    layout->addWidget(content);
}

void LibrarySheetCard::paintEvent(QPaintEvent* /*event*/) {
    namespace P = LibraryPalette;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(P::bgBase().resolved(this));
    painter.setPen(QPen(P::borderStrong().resolved(this), 1));
    // The half-unit inset keeps the centred 1-wide outline from being cut off at the widget's
    // edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kSheetCorner, kSheetCorner);
}

}  // namespace ruzovired
