/*
 * Makes the frame the only item of a layout without margins, which also gives the card ownership
 * of it; heightForWidth ignores its argument because the frame's width is fixed.
 */
#include "halo/cards/HaloFramedCard.h"

#include <QtWidgets/QBoxLayout>

#include "halo/cards/shared/HaloQuestionFrame.h"

namespace ruzovired {

HaloFramedCard::HaloFramedCard(HaloQuestionFrame* frame, QWidget* parent) : HaloCard(parent), frame_(frame) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);
}

int HaloFramedCard::heightForWidth(int) const {
    return frame_->sizeHint().height();
}

QSize HaloFramedCard::sizeHint() const {
    return frame_->sizeHint();
}

}  // namespace ruzovired
