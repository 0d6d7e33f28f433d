#pragma once

#include <vector>

#include <QtWidgets/QWidget>

#include "halo/cards/HaloCardAnswer.h"

namespace ruzovired {

class HaloButton;

// A question card's answers in one row, 8 px apart, each a Halo button at its natural width; a
// trailing answer is preceded by a flexible space. New answers with the same titles and looks keep
// the buttons (and their hover) and only take the new actions. Main thread only.
class HaloAnswerRow final : public QWidget {
    Q_OBJECT

  public:
    explicit HaloAnswerRow(QWidget* parent = nullptr);

    void setAnswers(std::vector<HaloCardAnswer> answers);
    const std::vector<HaloButton*>& buttons() const { return buttons_; }
    // The button titled so; null when there is none.
    HaloButton* button(const QString& title) const;

  private:
    void rebuild();

    std::vector<HaloCardAnswer> answers_;
    std::vector<HaloButton*> buttons_;
};

}  // namespace ruzovired
