/*
 * Turns a stuck recording into a headline, a wrapped paragraph and a row of answers inside a
 * question frame. `present` picks the recording out of the card input and `setValue` derives the
 * content from it and updates the existing widgets. The leading answers are passed on with their
 * callbacks, while the trailing button is built once and looks its callback up in the stored
 * content when clicked.
 */
#include "halo/cards/stuck/HaloStuckView.h"

#include <algorithm>

#include <QtWidgets/QBoxLayout>

#include "halo/cards/shared/HaloAnswerRow.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/cards/shared/HaloFreshLayout.h"
#include "halo/cards/shared/HaloParagraph.h"
#include "halo/cards/shared/HaloQuestionFrame.h"
#include "halo/cards/stuck/HaloWarnDot.h"
#include "halo/chrome/HaloChrome.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

namespace {

// The one trailing answer of the card.
constexpr const char* kStuckLater = "Later";

HaloParagraph::Style stuckBodyStyle() {
    QFont strong = HaloChrome::disclosure();
    strong.setWeight(QFont::Bold);
    return {HaloChrome::disclosure(), LibraryPalette::content(), strong, LibraryPalette::content(), 4};
}

}  // namespace

const AdaptiveColor& HaloStuckView::platterTint() {
    return LibraryPalette::statusWarn();
}

// The base takes the frame first, so `frame()` is usable in the initialisers below. The trailing
// button's title is fixed here and is not updated from the content.
HaloStuckView::HaloStuckView(QWidget* parent)
    : HaloFramedCard(new HaloQuestionFrame(platterTint()), parent),
      headline_(HaloWarnDot::addHeader(*frame().header())),
      body_(new HaloParagraph(stuckBodyStyle())),
      answers_(new HaloAnswerRow),
      trailing_(new HaloButton(QString::fromLatin1(kStuckLater), HaloButton::Kind::ghost,
                               [this] { performTrailing(); })) {
    frame().body()->addWidget(body_);
    frame().body()->addWidget(answers_);
    answers_->addTrailing(trailing_);
}

void HaloStuckView::setValue(const HaloStuckRecording& stuck, const HaloAnswers& answers) {
    content_ = HaloStuckContent::make(stuck, answers);
    headline_->setText(QString::fromStdString(content_.headlineText));
    body_->setRuns({{content_.title, true}, {content_.detail, false}});
    std::vector<HaloNudgeAnswer> leading;
    for (const auto& answer : content_.answers) {
        // The trailing answer already has its own button. An ordinary recording leaves retry and
        // "Open Meetings…" here; one refused a new authorization leaves just the latter.
        if (!answer.trailing) {
            leading.push_back({answer.title, answer.kind, answer.perform});
        }
    }
    answers_->setAnswers(std::move(leading));
    setAccessibleName(QString::fromStdString(content_.spokenLabel));
    // The new text may wrap to another height, so earlier measurements go before the parent layout
    // is told to ask again.
    forgetMeasuredSizes(*this);
    updateGeometry();
}

void HaloStuckView::present(const HaloCardInput& input) {
    // Input without a stuck recording leaves the present value showing.
    if (const auto* stuck = input.surface ? input.surface->get<HaloStuckRecording>() : nullptr) {
        setValue(*stuck, input.answers);
    }
}

void HaloStuckView::performTrailing() const {
    // Searched at click time, so the latest callbacks apply; before the first value there are no
    // answers and a click does nothing.
    const auto found = std::find_if(content_.answers.begin(), content_.answers.end(),
                                    [](const Answer& answer) { return answer.trailing; });
    if (found != content_.answers.end()) {
        // A copy: the answer may replace this card's value.
        const HaloAnswers::Action action = found->perform;
        HaloAnswers::call(action);
    }
}

std::vector<HaloButton*> HaloStuckView::buttons() const {
    auto all = answers_->buttons();
    all.push_back(trailing_);
    return all;
}

}  // namespace ruzovired
