/*
 * Builds a fixed-width column with an empty header row and an empty body for the cards to fill,
 * and takes the frame's height from that column's layout.
 */
#include "halo/cards/HaloQuestionFrame.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace ruzovired {

HaloQuestionFrame::HaloQuestionFrame(int bodySpacing, QWidget* parent) : QWidget(parent) {
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* headerRow = new QWidget(this);
    headerRow->setFixedHeight(kHeaderHeight);
    header_ = new QHBoxLayout(headerRow);
    header_->setContentsMargins(14, 0, 12, 0);
    header_->setSpacing(10);
    column->addWidget(headerRow);
    // Created without a parent; addLayout below hands it to the column, which then owns it.
    body_ = new QVBoxLayout();
    body_->setContentsMargins(16, 2, 16, 14);
    body_->setSpacing(bodySpacing);
    column->addLayout(body_);
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int HaloQuestionFrame::heightForWidth(int width) const {
    // The total includes the margins: body items 100 px high in all give 44 + 2 + 100 + 14 = 160.
    return layout()->totalHeightForWidth(width);
}

int HaloQuestionFrame::contentHeight() const {
    return heightForWidth(kWidth);
}

}  // namespace ruzovired
