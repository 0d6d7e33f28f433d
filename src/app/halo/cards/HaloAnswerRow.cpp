/*
 * Shows answers as buttons, with `answers_` and `buttons_` matching index by index. `setAnswers`
 * always replaces the answers but calls `rebuild` only when the looks differ, and a click looks up
 * its action at that moment.
 */
#include "halo/cards/HaloAnswerRow.h"

#include <QtWidgets/QHBoxLayout>

#include "halo/chrome/HaloButton.h"

namespace ruzovired {
namespace {

// Differing lengths also count as a difference. `perform` is left out because a `std::function`
// cannot be compared with another.
bool sameAnswerButtons(const std::vector<HaloCardAnswer>& a, const std::vector<HaloCardAnswer>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.title == y.title && x.kind == y.kind && x.trailing == y.trailing;
    });
}

}  // namespace

HaloAnswerRow::HaloAnswerRow(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
}

void HaloAnswerRow::setAnswers(std::vector<HaloCardAnswer> answers) {
    const bool keepButtons = sameAnswerButtons(answers, answers_);
    answers_ = std::move(answers);
    if (!keepButtons) {
        rebuild();
    }
}

void HaloAnswerRow::rebuild() {
    auto* row = static_cast<QHBoxLayout*>(layout());
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop because the rebuild may run inside this button's
            // own click; hiding removes it from view meanwhile.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    buttons_.clear();
    for (std::size_t index = 0; index < answers_.size(); ++index) {
        const auto& answer = answers_[index];
        if (answer.trailing) {
            row->addStretch(1);
        }
        auto* button = new HaloButton(
            QString::fromStdString(answer.title), answer.kind,
            [this, index] {
                // Captures the index, not the action, so a kept button runs the newest one.
                if (index < answers_.size() && answers_[index].perform) {
                    answers_[index].perform();
                }
            },
            this);
        row->addWidget(button, 0, Qt::AlignVCenter);
        buttons_.push_back(button);
    }
    // Keeps the buttons at their natural width at the row's start when no trailing answer ends it.
    if (answers_.empty() || !answers_.back().trailing) {
        row->addStretch(1);
    }
}

HaloButton* HaloAnswerRow::button(const QString& title) const {
    for (auto* button : buttons_) {
        if (button->text() == title) {
            return button;
        }
    }
    return nullptr;
}

}  // namespace ruzovired
