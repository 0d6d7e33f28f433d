#pragma once

#include "halo/cards/HaloAnswers.h"
#include "halo/cards/HaloCard.h"
#include "halo/cards/recording/HaloStop.h"

namespace ruzovired {

class HaloAnswerRow;
class HaloBodyText;
class HaloDot;
class HaloPlatter;
class HaloQuestionFrame;
class HaloStatusDot;
class HaloTextLine;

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
    const HaloAnswerRow& answerRow() const { return *answerRow_; }
    const HaloBodyText& bodyText() const { return *body_; }
    const HaloTextLine& headline() const { return *headline_; }
    const HaloTextLine& titleLine() const { return *title_; }
    const HaloTextLine& elapsedLine() const { return *elapsed_; }
    const HaloPlatter& platter() const { return *platter_; }
    const HaloStatusDot& statusDot() const { return *statusDot_; }
    const HaloDot& riskDot() const { return *riskDot_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  private:
    void apply();

    HaloStop stop_;
    HaloAnswers answers_;
    HaloPlatter* platter_ = nullptr;
    HaloQuestionFrame* frame_ = nullptr;
    HaloStatusDot* statusDot_ = nullptr;
    HaloDot* riskDot_ = nullptr;
    HaloTextLine* headline_ = nullptr;
    QWidget* timeGroup_ = nullptr;
    HaloTextLine* title_ = nullptr;
    HaloTextLine* elapsed_ = nullptr;
    HaloBodyText* body_ = nullptr;
    HaloAnswerRow* answerRow_ = nullptr;
};

}  // namespace ruzovired
