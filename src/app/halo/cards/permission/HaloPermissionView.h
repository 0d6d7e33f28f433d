#pragma once

#include "halo/cards/HaloFramedCard.h"
#include "halo/cards/permission/HaloPermissionContent.h"
#include "library/AdaptiveColor.h"

namespace ruzovired {

class HaloAnswerRow;
class HaloElidedLabel;
class HaloParagraph;

// The permission card: on a warning-tinted platter 392 wide, the warning dot
// and the headline (cut at the end), the body wrapped in full, then the primary
// answer and "Don't record". The minutes are those of the value it was given;
// nothing ticks. Updated in place by `setValue`. Main thread only.
class HaloPermissionView final : public HaloFramedCard {
    Q_OBJECT

  public:
    using Answer = HaloNudgeAnswer;

    explicit HaloPermissionView(QWidget* parent = nullptr);

    static const AdaptiveColor& platterTint();

    void setValue(const HaloPermissionPrompt& prompt, const HaloAnswers& answers);
    void present(const HaloCardInput& input) override;

    const HaloPermissionContent& content() const { return content_; }
    const HaloElidedLabel& headlineLabel() const { return *headline_; }
    const HaloParagraph& bodyText() const { return *body_; }
    const HaloAnswerRow& answerRow() const { return *answers_; }

  private:
    HaloPermissionContent content_;
    HaloElidedLabel* headline_;
    HaloParagraph* body_;
    HaloAnswerRow* answers_;
};

}  // namespace ruzovired
