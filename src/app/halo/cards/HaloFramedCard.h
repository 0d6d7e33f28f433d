#pragma once

#include "halo/cards/HaloCard.h"

namespace ruzovired {

class HaloQuestionFrame;

// A card drawn on a question frame: the frame fills the card, and the card is as tall as the frame
// at the frame's fixed width. Main thread only.
class HaloFramedCard : public HaloCard {
    Q_OBJECT

  public:
    // Takes the frame as its one child.
    explicit HaloFramedCard(HaloQuestionFrame* frame, QWidget* parent = nullptr);

    HaloQuestionFrame& frame() const { return *frame_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  private:
    HaloQuestionFrame* frame_;
};

}  // namespace ruzovired
