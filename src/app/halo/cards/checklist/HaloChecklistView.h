#pragma once

#include <vector>

#include "halo/cards/HaloFramedCard.h"
#include "halo/cards/checklist/HaloChecklistContent.h"

class QVBoxLayout;

namespace ruzovired {

class HaloAnswerRow;
class HaloChecklistItemRow;
class HaloElidedLabel;

// The checklist card, 560 wide: the armed dot, the open-item count and the
// meeting's meta (cut at the end); the first five items with their ticks and
// links, the error line when a save failed, then "Done" and the overflow note.
// Nothing ticks: the minutes are those of the value. Updated in place by
// `setValue`; rows stay while they show the same items. Main thread only.
class HaloChecklistView final : public HaloFramedCard {
    Q_OBJECT

  public:
    using RowAction = HaloChecklistContent::RowAction;

    static constexpr int kWidth = 560;
    static constexpr const char* kErrorLine = "Couldn't save. Try again.";

    explicit HaloChecklistView(QWidget* parent = nullptr);

    void setValue(const HaloChecklist& checklist, const HaloAnswers& answers);
    void present(const HaloCardInput& input) override;

    const HaloChecklistContent& content() const { return content_; }
    const HaloElidedLabel& titleLabel() const { return *title_; }
    const HaloElidedLabel& metaLabel() const { return *meta_; }
    const HaloElidedLabel& errorLine() const { return *error_; }
    const HaloElidedLabel& overflowNote() const { return *overflow_; }
    const HaloAnswerRow& actionRow() const { return *actions_; }
    const std::vector<HaloChecklistItemRow*>& rows() const { return rows_; }

  private:
    void setRows(const HaloChecklistContent& content);

    HaloChecklistContent content_;
    std::function<void(const Whisper::Ref&)> onTick_;
    HaloElidedLabel* title_;
    HaloElidedLabel* meta_;
    QVBoxLayout* items_;
    std::vector<HaloChecklistItemRow*> rows_;
    HaloElidedLabel* error_;
    HaloAnswerRow* actions_;
    HaloElidedLabel* overflow_;
};

}  // namespace ruzovired
