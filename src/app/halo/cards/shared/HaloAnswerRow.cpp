/*
 * Keeps a list of answers and a parallel list of buttons, matched by index. Setting a new list
 * either swaps only the stored answers or rebuilds the buttons as well. A click looks its action
 * up by index in the stored list, which is why kept buttons run the new actions.
 */
#include "halo/cards/shared/HaloAnswerRow.h"

#include <QtWidgets/QBoxLayout>

namespace ruzovired {

HaloAnswerRow::HaloAnswerRow(QWidget* parent) : QWidget(parent), layout_(new QHBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(kSpacing);
    // Buttons are inserted by index before this stretch and trailing widgets are appended after
    // it, so it must be in the layout before either.
    layout_->addStretch(1);
}

void HaloAnswerRow::setAnswers(std::vector<HaloNudgeAnswer> answers) {
    // The sizes are compared first because std::equal is given no end for the second range.
    const bool sameButtons =
        answers.size() == answers_.size() &&
        std::equal(answers.begin(), answers.end(), answers_.begin(),
                   [](const auto& a, const auto& b) { return a.title == b.title && a.kind == b.kind; });
    answers_ = std::move(answers);
    if (!sameButtons) {
        for (HaloButton* button : buttons_) {
            // Never deleted inside its own click.
            layout_->removeWidget(button);
            // A button waiting for deletion is still a child of the row, so it is hidden at once.
            button->hide();
            button->deleteLater();
        }
        buttons_.clear();
        for (std::size_t i = 0; i < answers_.size(); ++i) {
            // The button reads the action of the current list at each click.
            auto* button =
                new HaloButton(QString::fromStdString(answers_[i].title), answers_[i].kind, [this, i] {
                    if (i < answers_.size() && answers_[i].perform) {
                        // The copy keeps the function alive while it runs: an action that calls
                        // setAnswers replaces the stored one.
                        const auto perform = answers_[i].perform;
                        perform();
                    }
                });
            layout_->insertWidget(static_cast<int>(i), button, 0, Qt::AlignVCenter);
            buttons_.push_back(button);
        }
    }
}

void HaloAnswerRow::addTrailing(QWidget* widget) {
    layout_->addWidget(widget, 0, Qt::AlignVCenter);
}

HaloButton* HaloAnswerRow::button(const std::string& title) const {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (answers_[i].title == title) {
            return buttons_[i];
        }
    }
    return nullptr;
}

}  // namespace ruzovired
