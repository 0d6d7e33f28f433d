/*
 * Turns a checklist and its answers into the widgets of a card. The constructor builds the header,
 * item list, error line and action row once; present picks the checklist out of the input and
 * calls setValue, which derives a HaloChecklistContent and pushes it into those widgets. setRows
 * keeps the item rows while their refs match and replaces them otherwise, so a tick that only
 * changes an item's state does not rebuild the list.
 */
#include "halo/cards/checklist/HaloChecklistView.h"

#include <algorithm>

#include <QtWidgets/QBoxLayout>

#include "halo/cards/checklist/HaloChecklistItemRow.h"
#include "halo/cards/shared/HaloAnswerRow.h"
#include "halo/cards/shared/HaloArmedDot.h"
#include "halo/cards/shared/HaloElidedLabel.h"
#include "halo/cards/shared/HaloFreshLayout.h"
#include "halo/cards/shared/HaloQuestionFrame.h"
#include "halo/chrome/HaloChrome.h"
#include "library/LibraryPalette.h"

namespace ruzovired {

HaloChecklistView::HaloChecklistView(QWidget* parent)
    : HaloFramedCard(new HaloQuestionFrame(kWidth, std::nullopt), parent),
      title_(new HaloElidedLabel(HaloChrome::title(), LibraryPalette::content())),
      meta_(new HaloElidedLabel(HaloChrome::meta(), LibraryPalette::contentMuted(), Qt::ElideRight)),
      items_(new QVBoxLayout),
      error_(new HaloElidedLabel(HaloChrome::meta(), LibraryPalette::statusRiskInk())),
      actions_(new HaloAnswerRow),
      overflow_(new HaloElidedLabel(HaloChrome::meta(), LibraryPalette::contentMuted())) {
    // The title keeps its width; the meta gives way.
    title_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QHBoxLayout* header = frame().header();
    header->addWidget(new HaloArmedDot, 0, Qt::AlignVCenter);
    header->addWidget(title_, 0, Qt::AlignVCenter);
    header->addWidget(meta_, 0, Qt::AlignVCenter);
    header->addStretch(1);

    items_->setContentsMargins(0, 0, 0, 0);
    items_->setSpacing(0);
    frame().body()->addLayout(items_);
    error_->setText(QString::fromLatin1(kErrorLine));
    frame().body()->addWidget(error_);
    actions_->addTrailing(overflow_);
    frame().body()->addWidget(actions_);
    // Comes last, since setValue touches all the widgets made above. The empty value gives them a
    // consistent state before the first real one arrives.
    setValue(HaloChecklist{}, HaloAnswers{});
}

void HaloChecklistView::setValue(const HaloChecklist& checklist, const HaloAnswers& answers) {
    content_ = HaloChecklistContent::make(checklist, answers);
    // Stored before setRows, which hands it to the rows.
    onTick_ = answers.onTick;
    title_->setText(QString::fromStdString(content_.title));
    meta_->setText(QString::fromStdString(content_.meta));
    setRows(content_);
    error_->setVisible(content_.showsError);
    actions_->setAnswers({{"Done", HaloButton::Kind::prominent, answers.onDone}});
    overflow_->setText(QString::fromStdString(content_.overflowNote.value_or(std::string())));
    overflow_->setVisible(content_.overflowNote.has_value());
    // Follows all text and visibility changes, so that the new measuring sees the final state.
    forgetMeasuredSizes(*this);
    updateGeometry();
}

void HaloChecklistView::setRows(const HaloChecklistContent& content) {
    // Refs are compared in order, so a removed, added or moved item replaces all rows: A, B, C
    // turning into B, C builds two new ones. A changed text or tick under the same refs replaces
    // none.
    const bool sameItems =
        content.rows.size() == rows_.size() &&
        std::equal(content.rows.begin(), content.rows.end(), rows_.begin(),
                   [](const HaloChecklistContent::Row& row, const HaloChecklistItemRow* shown) {
                       return row.ref == shown->row().ref;
                   });
    if (!sameItems) {
        for (auto* row : rows_) {
            // Never deleted inside its own click.
            items_->removeWidget(row);
            // Deletion waits for the event loop; until then the old row must not show beside the
            // new ones.
            row->hide();
            row->deleteLater();
        }
        rows_.clear();
        for (std::size_t i = 0; i < content.rows.size(); ++i) {
            // The hairline is fixed at construction: only the row at index 0 goes without it. This
            // holds for kept rows too, because equal refs in equal order keep each row's position.
            auto* row = new HaloChecklistItemRow(i > 0, onTick_);
            items_->addWidget(row);
            rows_.push_back(row);
        }
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // Kept rows still hold the callback of the previous answers, so it is replaced on each
        // update.
        rows_[i]->setOnTick(onTick_);
        rows_[i]->setRow(content.rows[i]);
    }
}

void HaloChecklistView::present(const HaloCardInput& input) {
    // With no surface, or one of another kind, the card keeps showing its last value.
    if (const auto* checklist = input.surface ? input.surface->get<HaloChecklist>() : nullptr) {
        setValue(*checklist, input.answers);
    }
}

}  // namespace ruzovired
