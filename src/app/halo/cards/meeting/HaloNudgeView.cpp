/*
 * Builds the one-line prompt once, in the constructor, and afterwards only refills it. present()
 * turns a call offer into content and actions and passes them to setValue(), which stores the
 * content first and then derives the labels, chip, answers and accessible name from that stored
 * copy. Since the natural width depends on all of these, a refill ends by asking the parent layout
 * to read sizeHint() again.
 */
#include "halo/cards/meeting/HaloNudgeView.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>

#include "halo/cards/shared/HaloAnswerRow.h"
#include "halo/cards/shared/HaloArmedDot.h"
#include "halo/cards/shared/HaloCardText.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/cards/shared/HaloOpenChip.h"
#include "halo/chrome/HaloChrome.h"
#include "halo/glass/HaloPlatter.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

namespace {

// The faint 1 × 14 px rule between the texts and the answers.
class HaloNudgeDivider : public QWidget {
  public:
    HaloNudgeDivider() { setFixedSize(1, 14); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), LibraryPalette::contentFaint().resolved(this));
    }
};

}  // namespace

HaloNudgeView::HaloNudgeView(QWidget* parent)
    : HaloCard(parent),
      title_(new HaloElidedLabel(HaloChrome::title(), LibraryPalette::content())),
      meta_(new HaloElidedLabel(HaloChrome::meta(), LibraryPalette::contentMuted())),
      chip_(new HaloOpenChip(QString(), {})),
      answerRow_(new HaloAnswerRow) {
    auto row = std::make_unique<QWidget>();
    auto* layout = new QHBoxLayout(row.get());
    layout->setContentsMargins(14, 0, 8, 0);
    layout->setSpacing(10);
    layout->addWidget(new HaloArmedDot, 0, Qt::AlignVCenter);
    title_->setMaximumWidth(kTitleMaxWidth);
    layout->addWidget(title_, 0, Qt::AlignVCenter);
    // The meta keeps its own width. The title is the part with a cap, so a long title cannot grow
    // the row without limit.
    meta_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(meta_, 0, Qt::AlignVCenter);
    layout->addWidget(chip_, 0, Qt::AlignVCenter);
    layout->addWidget(new HaloNudgeDivider, 0, Qt::AlignVCenter);
    layout->addWidget(answerRow_, 0, Qt::AlignVCenter);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The move empties `row`, so whatever belongs in the row has to be added before this line.
    outer->addWidget(new HaloPlatter(std::move(row), HaloPlatter::kCardRadius));
    setFixedHeight(kHeight);
}

std::string HaloNudgeView::countdownText(double secondsUntilStart) {
    return HaloCardText::countdownText(secondsUntilStart);
}

std::vector<HaloNudgeView::Answer> HaloNudgeView::answers(const HaloNudgeContent& content,
                                                          const Actions& actions) {
    return {{content.recordAnswer, HaloButton::Kind::prominent, actions.onRecord},
            {content.skipAnswer, HaloButton::Kind::quiet, actions.onSkip}};
}

void HaloNudgeView::present(const HaloCardInput& input) {
    // With no surface, or one holding something other than a call offer, the prompt keeps its last
    // content and actions.
    if (!input.surface) {
        return;
    }
    if (const auto* offer = input.surface->get<HaloCallOffer>()) {
        // The checklist action is left empty here. The offer also leaves openCount at 0, below the
        // 1 that showsChip() asks for, so the chip stays hidden.
        setValue(HaloNudgeContent::callOffer(offer->platform),
                 {input.answers.onPrimary, input.answers.onSkip, {}});
    }
}

void HaloNudgeView::setValue(HaloNudgeContent content, Actions actions) {
    content_ = std::move(content);
    title_->setText(QString::fromStdString(content_.title));
    const auto meta = content_.metaText();
    // Hiding the label, not just emptying it, also removes its 10 px of spacing from the row.
    meta_->setVisible(!meta.empty());
    meta_->setText(QString::fromStdString(meta));
    chip_->setVisible(content_.showsChip());
    chip_->setText(HaloOpenChip::countText(content_.openCount));
    chip_->updateGeometry();
    chip_->setAction(actions.onOpenChecklist);
    answerRow_->setAnswers(answers(content_, actions));
    setAccessibleName(QString::fromStdString(content_.accessibilityLabel()));
    updateGeometry();
}

QSize HaloNudgeView::sizeHint() const {
    // The width is the layout's own hint, which follows the texts and whichever of the meta and
    // chip are visible; the height stays constant.
    return {layout()->totalSizeHint().width(), kHeight};
}

}  // namespace ruzovired
