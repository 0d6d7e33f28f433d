#pragma once

#include "halo/cards/HaloFramedCard.h"
#include "halo/cards/stuck/HaloStuckContent.h"
#include "library/AdaptiveColor.h"

namespace ruzovired {

class HaloAnswerRow;
class HaloButton;
class HaloElidedLabel;
class HaloParagraph;

// The stuck-upload card: on a warning-tinted platter 392 wide, the warning dot
// and the headline, then the recording's title (bold) and its detail wrapped in
// full, then the answers with "Later" at the trailing edge. Keeps nothing but
// what it shows; updated in place by `setValue`, so the buttons and their hover
// survive a new value. Main thread only.
class HaloStuckView final : public HaloFramedCard {
    Q_OBJECT

  public:
    using Answer = HaloStuckContent::Answer;

    explicit HaloStuckView(QWidget* parent = nullptr);

    static const AdaptiveColor& platterTint();

    void setValue(const HaloStuckRecording& stuck, const HaloAnswers& answers);
    void present(const HaloCardInput& input) override;

    const HaloStuckContent& content() const { return content_; }
    const HaloElidedLabel& headlineLabel() const { return *headline_; }
    const HaloParagraph& bodyText() const { return *body_; }
    // The answer buttons in reading order.
    std::vector<HaloButton*> buttons() const;

  private:
    void performTrailing() const;

    HaloStuckContent content_;
    HaloElidedLabel* headline_;
    HaloParagraph* body_;
    HaloAnswerRow* answers_;
    HaloButton* trailing_;
};

}  // namespace ruzovired
