/*
 * Builds one set of widgets and refills it for both stages of the stop card. present() makes a
 * HaloStop from the controller's input, setValue() stores it with the answers, and apply() writes
 * it into the widgets and shows or hides those that belong to one stage. showAnswers() splits the
 * answers: the leading ones go to the answer row, the trailing ones to buttons kept here by title.
 * Since the sentence can change height, apply() ends by having the sizes measured again.
 */
#include "halo/cards/recording/HaloStopView.h"

#include <QtWidgets/QBoxLayout>

#include "chrome/KitFonts.h"
#include "halo/cards/HaloCardDrag.h"
#include "halo/cards/recording/HaloPill.h"
#include "halo/cards/recording/HaloStatusDot.h"
#include "halo/cards/shared/HaloAnswerRow.h"
#include "halo/cards/shared/HaloDot.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/cards/shared/HaloFreshLayout.h"
#include "halo/cards/shared/HaloParagraph.h"
#include "halo/cards/shared/HaloQuestionFrame.h"
#include "halo/chrome/HaloButton.h"
#include "halo/chrome/HaloChrome.h"
#include "halo/glass/HaloPlatter.h"
#include "library/LibraryPalette.h"

namespace ruzovired {
namespace {

const QFont& stopCardClockFont() {
    // Built on the first call and not at program start, because a QFont needs the application
    // object to exist.
    static const QFont font = KitFonts::monospacedDigits(12, KitFonts::Weight::medium);
    return font;
}

HaloElidedLabel* stopCardLabel(const QFont& font, const AdaptiveColor& colour, QWidget* parent, bool fixed) {
    auto* label = new HaloElidedLabel(font, colour, Qt::ElideRight, parent);
    // A fixed label keeps its full text width; one that is not fixed can be squeezed and then
    // elides.
    if (fixed) {
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    return label;
}

}  // namespace

HaloStopView::HaloStopView(QWidget* parent) : HaloCard(parent) {
    namespace P = LibraryPalette;
    frame_ = new HaloQuestionFrame();
    QHBoxLayout* header = frame_->header();
    QWidget* headerRow = header->parentWidget();
    // The header row must be the parent from the start, since the dot puts its pulse ring into its
    // parent.
    statusDot_ = new HaloStatusDot(headerRow);
    riskDot_ = new HaloDot(P::statusRisk(), headerRow);
    riskDot_->setFixedSize(HaloDot::kDiameter, HaloDot::kDiameter);
    headline_ = stopCardLabel(HaloChrome::title(), P::content(), headerRow, true);
    timeGroup_ = new QWidget(headerRow);
    auto* group = new QHBoxLayout(timeGroup_);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(4);
    title_ = stopCardLabel(HaloChrome::meta(), P::contentMuted(), timeGroup_, false);
    title_->setMaximumWidth(kTitleMaxWidth);
    auto* dot = stopCardLabel(HaloChrome::meta(), P::contentMuted(), timeGroup_, true);
    dot->setText(QStringLiteral("\u00B7"));
    elapsed_ = stopCardLabel(stopCardClockFont(), P::contentMuted(), timeGroup_, true);
    // The title is the one label here that can shrink, so a long title elides while the separator
    // and the time stay whole.
    group->addWidget(title_, 1, Qt::AlignVCenter);
    group->addWidget(dot, 0, Qt::AlignVCenter);
    group->addWidget(elapsed_, 0, Qt::AlignVCenter);
    header->addWidget(statusDot_, 0, Qt::AlignVCenter);
    header->addWidget(riskDot_, 0, Qt::AlignVCenter);
    header->addWidget(headline_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(timeGroup_, 0, Qt::AlignVCenter);

    body_ = new HaloParagraph(
        {HaloChrome::disclosure(), P::content(), HaloChrome::disclosure(), P::content(), 4});
    answerRow_ = new HaloAnswerRow();
    frame_->body()->addWidget(body_);
    frame_->body()->addWidget(answerRow_);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame_);

    moveByDragging(*this, answers_);
    setFixedWidth(HaloQuestionFrame::kWidth);
    // Fills the card from a default HaloStop, the ask stage with no title. It has to come last, as
    // apply() uses every widget made above.
    apply();
}

HaloStopView::~HaloStopView() = default;

const HaloPlatter& HaloStopView::platter() const {
    return *frame_->platter();
}

void HaloStopView::setValue(const HaloStop& stop, const HaloAnswers& answers) {
    stop_ = stop;
    answers_ = answers;
    apply();
}

void HaloStopView::present(const HaloCardInput& input) {
    HaloStop stop;
    // Without a recording on the surface the title stays empty and no channel or health reason is
    // set; the stage, time and answers are still taken from the input.
    if (const auto* recording = input.surface ? input.surface->get<HaloRecording>() : nullptr) {
        stop.title = recording->title;
        stop.silentChannel = recording->silentChannel;
        stop.degradedReason = recording->degradedReason;
    }
    stop.elapsedSeconds = input.stopElapsedSeconds;
    stop.stage = input.stopStage.value_or(HaloStopStage::ask);
    stop.isCalendarMeeting = input.isCalendarMeeting;
    setValue(stop, input.answers);
}

void HaloStopView::apply() {
    const bool asking = stop_.stage == HaloStopStage::ask;
    statusDot_->setVisible(asking);
    statusDot_->setLook(HaloPill::dotLook(stop_.silentChannel, stop_.degradedReason, stop_.readings, false));
    riskDot_->setVisible(!asking);
    headline_->setText(QString::fromStdString(stop_.headline()));
    // The confirmation does without the title and time in the header because its sentence names
    // both.
    timeGroup_->setVisible(asking);
    title_->setText(QString::fromStdString(stop_.title));
    elapsed_->setText(QString::fromStdString(stop_.elapsedText()));
    body_->setPlainText(stop_.body());
    showAnswers();
    // No tint while asking, the risk colour in the confirmation. The optional is spelled out
    // because nullopt and a colour have no common type for the conditional.
    frame_->platter()->setTint(asking ? std::nullopt
                                      : std::optional<AdaptiveColor>(LibraryPalette::statusRisk()));
    setAccessibleName(QString::fromStdString(stop_.spokenLabel()));
    // Each level keeps the measured height of the one inside it until that one says it changed:
    // the sentence may have changed its height.
    for (QWidget* level = body_; level && level != this; level = level->parentWidget()) {
        level->updateGeometry();
    }
    forgetMeasuredSizes(*this);
    // The card comes last: its size hint is the frame's, so the levels inside must have dropped
    // their old sizes first.
    updateGeometry();
}

// The leading answers go through the row; a trailing one is a button after its flexible space.
void HaloStopView::showAnswers() {
    // Stored before the buttons are touched, since a trailing button looks up its action here when
    // clicked.
    shownAnswers_ = stop_.answers(answers_);
    std::vector<HaloNudgeAnswer> leading;
    // All trailing buttons are hidden first and the loop below shows those of this stage again, so
    // one left from the other stage does not linger.
    for (auto& [title, button] : trailing_) {
        button->hide();
    }
    for (std::size_t index = 0; index < shownAnswers_.size(); ++index) {
        const auto& answer = shownAnswers_[index];
        if (!answer.trailing) {
            leading.push_back({answer.title, answer.kind, answer.perform});
            continue;
        }
        auto found = trailing_.find(answer.title);
        if (found == trailing_.end()) {
            // The button is kept across renders, so it captures its title and not the callback: a
            // click runs the action of the latest setValue(). A title no longer shown, or an empty
            // action, does nothing.
            auto* button = new HaloButton(
                QString::fromStdString(answer.title), answer.kind, [this, title = answer.title] {
                    for (const auto& shown : shownAnswers_) {
                        if (shown.trailing && shown.title == title && shown.perform) {
                            // Copied because the action may render the card again and replace
                            // shownAnswers_ while it runs. The return right after keeps the loop
                            // from going on over a replaced vector.
                            const auto perform = shown.perform;
                            perform();
                            return;
                        }
                    }
                });
            answerRow_->addTrailing(button);
            found = trailing_.emplace(answer.title, button).first;
        }
        found->second->show();
    }
    answerRow_->setAnswers(std::move(leading));
}

HaloButton* HaloStopView::answerButton(const std::string& title) const {
    if (auto* button = answerRow_->button(title)) {
        return button;
    }
    const auto found = trailing_.find(title);
    // isHidden() reads the button's own flag, so a button of this stage is found even while the
    // card itself is not on screen. "Discard…" gives null in the confirmation.
    return found != trailing_.end() && !found->second->isHidden() ? found->second : nullptr;
}

int HaloStopView::heightForWidth(int) const {
    // The width is ignored because the constructor fixes it, which leaves the frame's hint as the
    // one possible height.
    return frame_->sizeHint().height();
}

QSize HaloStopView::sizeHint() const {
    return frame_->sizeHint();
}

}  // namespace ruzovired
