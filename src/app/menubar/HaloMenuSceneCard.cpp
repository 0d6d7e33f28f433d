/*
 * Stacks the menu's header, status and next-meeting blocks from the top down in a rounded card.
 * sizeHint() adds up the heights of the blocks that are present, and paintEvent() moves down by
 * the same heights, so a new block has to be added to both.
 */
#include "menubar/HaloMenuSceneCard.h"

#include <utility>

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include "library/LibraryPalette.h"

namespace ruzovired {

namespace {

constexpr qreal menuSceneCornerRadius = 12;
// The blocks keep the menu's own 300-point width however wide the card is.
constexpr int menuSceneBlockWidth = 300;

}  // namespace

HaloMenuSceneCard::HaloMenuSceneCard(int width, std::optional<HaloMenuHeaderView> header,
                                     HaloMenuStatusView status, std::optional<HaloMenuNextView> next,
                                     QWidget* parent)
    : QWidget(parent),
      width_(width),
      header_(std::move(header)),
      status_(std::move(status)),
      next_(std::move(next)) {}

QSize HaloMenuSceneCard::sizeHint() const {
    const int height =
        (header_ ? header_->height() : 0) + status_.height() + (next_ ? HaloMenuNextView::height() : 0);
    return {width_, height};
}

void HaloMenuSceneCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), menuSceneCornerRadius, menuSceneCornerRadius);
    painter.fillPath(card, LibraryPalette::panelSurface().resolved(this));
    // Set after the fill, so the blocks drawn from here on cannot spill over the rounded corners.
    painter.setClipPath(card);
    qreal top = 0;
    if (header_) {
        header_->paint(painter, QRectF(0, top, menuSceneBlockWidth, header_->height()), this);
        top += header_->height();
    }
    status_.paint(painter, QRectF(0, top, menuSceneBlockWidth, status_.height()), this);
    top += status_.height();
    if (next_) {
        // Unlike the blocks above, this one spans the whole card: at a width of 1150 the header
        // and status still end at 300.
        next_->paint(painter, QRectF(0, top, width_, HaloMenuNextView::height()), this, false);
    }
}

}  // namespace ruzovired
