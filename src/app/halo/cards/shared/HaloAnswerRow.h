#pragma once

#include <string>
#include <vector>

#include <QtWidgets/QWidget>

#include "halo/cards/shared/HaloNudgeAnswer.h"

class QHBoxLayout;

namespace ruzovired {

// A row of answers, each a HaloButton at its natural width, 8 px apart, leading-aligned, with room
// for trailing items after a flexible space. A new list with the same titles and kinds keeps the
// buttons (so hover and presses survive) and only takes the new actions. Main thread only.
class HaloAnswerRow : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kSpacing = 8;

    explicit HaloAnswerRow(QWidget* parent = nullptr);

    void setAnswers(std::vector<HaloNudgeAnswer> answers);
    // Widgets after the flexible space (a hint, a count), owned by the row.
    void addTrailing(QWidget* widget);

    const std::vector<HaloNudgeAnswer>& answers() const { return answers_; }
    // The buttons in reading order.
    std::vector<HaloButton*> buttons() const { return buttons_; }
    HaloButton* button(const std::string& title) const;

  private:
    QHBoxLayout* layout_;
    std::vector<HaloNudgeAnswer> answers_;
    std::vector<HaloButton*> buttons_;
};

}  // namespace ruzovired
