#pragma once

#include <functional>
#include <string>

#include "halo/cards/HaloCard.h"
#include "halo/cards/meeting/HaloNudgeContent.h"
#include "halo/cards/shared/HaloNudgeAnswer.h"

namespace ruzovired {

class HaloAnswerRow;
class HaloElidedLabel;
class HaloOpenChip;

// The compact one-line prompt: a dot, the title (at most 320 px), the meta text, an open-items chip,
// a divider and the record and skip answers, 44 px high at its natural width. Main thread only.
class HaloNudgeView : public HaloCard {
    Q_OBJECT

  public:
    using Answer = HaloNudgeAnswer;

    static constexpr int kHeight = 44;
    static constexpr int kTitleMaxWidth = 320;

    struct Actions {
        std::function<void()> onRecord;
        std::function<void()> onSkip;
        std::function<void()> onOpenChecklist;
    };

    explicit HaloNudgeView(QWidget* parent = nullptr);

    void present(const HaloCardInput& input) override;
    void setValue(HaloNudgeContent content, Actions actions);
    const HaloNudgeContent& content() const { return content_; }

    // "in N min" (see HaloCardText::countdownText).
    static std::string countdownText(double secondsUntilStart);
    // The record answer, then the skip answer.
    static std::vector<Answer> answers(const HaloNudgeContent& content, const Actions& actions);

    const HaloElidedLabel* titleLabel() const { return title_; }
    const HaloElidedLabel* metaLabel() const { return meta_; }
    const HaloOpenChip* chip() const { return chip_; }
    HaloAnswerRow* answerRow() const { return answerRow_; }

    QSize sizeHint() const override;

  private:
    HaloNudgeContent content_;
    HaloElidedLabel* title_;
    HaloElidedLabel* meta_;
    HaloOpenChip* chip_;
    HaloAnswerRow* answerRow_;
};

}  // namespace ruzovired
