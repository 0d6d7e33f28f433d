#pragma once

#include <QtWidgets/QAbstractButton>

#include "halo/cards/checklist/HaloChecklistContent.h"

namespace ruzovired {

// One text link of a checklist row: its title in the link font, semibold in the
// accent ink when primary, muted otherwise, padded 6 at the sides and 3 above
// and below (all of it clickable). No hover look; a disabled link is drawn
// faded. Runs the action of its latest value. Main thread only.
class HaloChecklistActionButton final : public QAbstractButton {
    Q_OBJECT

  public:
    explicit HaloChecklistActionButton(HaloChecklistContent::RowAction action, QWidget* parent = nullptr);

    void setAction(HaloChecklistContent::RowAction action);
    const HaloChecklistContent::RowAction& action() const { return action_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont linkFont() const;

    HaloChecklistContent::RowAction action_;
};

}  // namespace ruzovired
