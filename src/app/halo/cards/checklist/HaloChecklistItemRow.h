#pragma once

#include <functional>
#include <vector>

#include <QtWidgets/QWidget>

#include "halo/cards/checklist/HaloChecklistContent.h"

class QHBoxLayout;

namespace ruzovired {

class HaloChecklistActionButton;
class HaloChecklistTick;
class HaloParagraph;

// One open item of the checklist card: the tick, the line and byline wrapped in
// full, and the row's links while it is not done; 8 above and below, with a
// hairline along its top when it is not the first row. Updated in place while
// it shows the same item. Main thread only.
class HaloChecklistItemRow final : public QWidget {
    Q_OBJECT

  public:
    HaloChecklistItemRow(bool ruled, std::function<void(const Whisper::Ref&)> onTick,
                         QWidget* parent = nullptr);

    void setRow(HaloChecklistContent::Row row);
    void setOnTick(std::function<void(const Whisper::Ref&)> onTick) { onTick_ = std::move(onTick); }
    const HaloChecklistContent::Row& row() const { return row_; }
    bool isRuled() const { return ruled_; }

    HaloChecklistTick& tick() const { return *tick_; }
    const HaloParagraph& line() const { return *line_; }
    const HaloParagraph& byline() const { return *byline_; }
    // The links in order; none for a done row.
    const std::vector<HaloChecklistActionButton*>& links() const { return links_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void setLinks(const std::vector<HaloChecklistContent::RowAction>& actions, bool enabled);

    bool ruled_;
    std::function<void(const Whisper::Ref&)> onTick_;
    HaloChecklistContent::Row row_;
    HaloChecklistTick* tick_;
    HaloParagraph* line_;
    HaloParagraph* byline_;
    QHBoxLayout* linkRow_;
    std::vector<HaloChecklistActionButton*> links_;
};

}  // namespace ruzovired
