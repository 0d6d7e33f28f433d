#pragma once

#include <optional>

#include "halo/cards/HaloCard.h"
#include "library/AdaptiveColor.h"

namespace ruzovired {

class HaloQuestionFrame;

// A card built on the question frame (consent, countdown, stop, stuck upload, permission, update
// note): 392 px wide and as tall as its content, measured from its layout. Subclasses
// fill the frame's rows. Main thread only.
class HaloQuestionCard : public HaloCard {
    Q_OBJECT

  public:
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    explicit HaloQuestionCard(std::optional<AdaptiveColor> tint = std::nullopt, QWidget* parent = nullptr);

    HaloQuestionFrame* frame() const { return frame_; }

  private:
    HaloQuestionFrame* frame_;
};

}  // namespace ruzovired
