/*
 * Wraps a HaloQuestionFrame in a card with no margins and reports the card's size to its host. The
 * width is always the frame's fixed one, and the height is what the layout needs at that width.
 */
#include "halo/cards/shared/HaloQuestionCard.h"

#include <QtWidgets/QBoxLayout>

#include "halo/cards/shared/HaloFreshLayout.h"
#include "halo/cards/shared/HaloQuestionFrame.h"

namespace ruzovired {

HaloQuestionCard::HaloQuestionCard(std::optional<AdaptiveColor> tint, QWidget* parent)
    : HaloCard(parent), frame_(new HaloQuestionFrame(std::move(tint))) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The frame is created without a parent; adding it to this layout makes the card its parent
    // and owner.
    outer->addWidget(frame_);
}

int HaloQuestionCard::heightForWidth(int) const {
    // The offered width is ignored because the height is measured at the frame's own width.
    return layoutHeightForWidth(*this, HaloQuestionFrame::kWidth);
}

QSize HaloQuestionCard::sizeHint() const {
    return {HaloQuestionFrame::kWidth, heightForWidth(HaloQuestionFrame::kWidth)};
}

}  // namespace ruzovired
