#pragma once

#include <map>
#include <string>

#include "halo/cards/HaloAnswers.h"
#include "halo/cards/HaloCard.h"
#include "halo/cards/recording/HaloStop.h"

namespace ruzovired {

class HaloAnswerRow;
class HaloButton;
class HaloDot;
class HaloElidedLabel;
class HaloParagraph;
class HaloPlatter;
class HaloQuestionFrame;
class HaloStatusDot;

// The stop card in the pill's place: "Stop recording?" with the recording's title and time, the
// sentence and three answers; then "Discard this recording?" on a risk-tinted platter with what will
// be deleted and two answers. 392 px wide, as tall as its sentence needs. Keeps no state: the
// controller holds the stage and renders it again. Can be dragged. Main thread only.
class HaloStopView final : public HaloCard {
    Q_OBJECT

  public:
    static constexpr int kTitleMaxWidth = 320;

    explicit HaloStopView(QWidget* parent = nullptr);
    ~HaloStopView() override;

    void setValue(const HaloStop& stop, const HaloAnswers& answers);
    void present(const HaloCardInput& input) override;

    const HaloStop& value() const { return stop_; }
    // The shown button of an answer of the present stage; null when it has none of that title.
    HaloButton* answerButton(const std::string& title) const;
    const HaloParagraph& bodyText() const { return *body_; }
    const HaloElidedLabel& headline() const { return *headline_; }
    const HaloElidedLabel& titleLine() const { return *title_; }
    const HaloElidedLabel& elapsedLine() const { return *elapsed_; }
    const HaloPlatter& platter() const;
    const HaloStatusDot& statusDot() const { return *statusDot_; }
    const HaloDot& riskDot() const { return *riskDot_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  private:
    void apply();
    void showAnswers();

    HaloStop stop_;
    HaloAnswers answers_;
    std::vector<HaloStop::Answer> shownAnswers_;
    HaloQuestionFrame* frame_ = nullptr;
    HaloStatusDot* statusDot_ = nullptr;
    HaloDot* riskDot_ = nullptr;
    HaloElidedLabel* headline_ = nullptr;
    QWidget* timeGroup_ = nullptr;
    HaloElidedLabel* title_ = nullptr;
    HaloElidedLabel* elapsed_ = nullptr;
    HaloParagraph* body_ = nullptr;
    HaloAnswerRow* answerRow_ = nullptr;
    // The trailing answers' buttons by title, made once and shown in the stages that have them.
    std::map<std::string, HaloButton*> trailing_;
};

}  // namespace ruzovired
