/*
 * Sets the margins for content below the card's row and paints the hairline above it.
 */
#include "halo/cards/meeting/HaloMeetingFaceFrame.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>

#include "library/LibraryPalette.h"

namespace ruzovired {

HaloMeetingFaceFrame::HaloMeetingFaceFrame(QWidget* parent)
    : QWidget(parent), content_(new QVBoxLayout(this)) {
    content_->setContentsMargins(kIndent, 1 + 10, 16, 14);
    content_->setSpacing(0);
}

void HaloMeetingFaceFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The line starts at 27 - 13 = 14; at a width of 404 it is 374 px long and ends at 388.
    const int start = kIndent - kHairlineReach;
    painter.fillRect(QRect(start, 0, width() - start - 16, 1), LibraryPalette::hairline().resolved(this));
}

}  // namespace ruzovired
