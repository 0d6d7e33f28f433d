/*
 * Shows a permission prompt as a framed card and keeps its widgets for the card's whole life. A
 * prompt comes in through `present` or directly through `setValue`, is turned into a
 * `HaloPermissionContent`, and its texts and answers are then copied into the existing labels and
 * answer row.
 */
#include "halo/cards/permission/HaloPermissionView.h"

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

// Static because the constructor calls it for the base class's argument, before this object's own
// members exist.
const AdaptiveColor& HaloPermissionView::platterTint() {
    return LibraryPalette::statusWarn();
}

HaloPermissionView::HaloPermissionView(QWidget* parent)
    : HaloFramedCard(new HaloQuestionFrame(platterTint()), parent),
      headline_(HaloWarnDot::addHeader(*frame().header())),
      body_(new HaloParagraph({HaloChrome::disclosure(), LibraryPalette::content(), HaloChrome::disclosure(),
                               LibraryPalette::content(), 4})),
      answers_(new HaloAnswerRow) {
    frame().body()->addWidget(body_);
    frame().body()->addWidget(answers_);
    // An empty prompt fills every widget, so the card has a complete content before the first real
    // one arrives.
    setValue(HaloPermissionPrompt{}, HaloAnswers{});
}

void HaloPermissionView::setValue(const HaloPermissionPrompt& prompt, const HaloAnswers& answers) {
    content_ = HaloPermissionContent::make(prompt, answers);
    headline_->setText(QString::fromStdString(content_.headline));
    body_->setPlainText(content_.bodyText);
    answers_->setAnswers(content_.answers);
    setAccessibleName(QString::fromStdString(content_.spokenLabel));
    // New text may wrap to another number of lines, so old measurements are dropped before the
    // layout is asked to measure again.
    forgetMeasuredSizes(*this);
    updateGeometry();
}

void HaloPermissionView::present(const HaloCardInput& input) {
    // Without a surface, or with one of another kind, the card keeps its last content and answers.
    if (const auto* prompt = input.surface ? input.surface->get<HaloPermissionPrompt>() : nullptr) {
        setValue(*prompt, input.answers);
    }
}

}  // namespace ruzovired
