#pragma once

#include <QtWidgets/QDialog>

#include "settings/storage/RecordingsFolderChanger.h"

class QPushButton;

namespace ruzovired {

// The window-modal sheet that asks before recordings move: the title naming the count and the
// target folder, the size of what moves, then Cancel (Escape) and Move (Return). Move confirms the
// plan; closing the sheet in any other way cancels it. Main thread only; the changer must outlive
// the sheet.
class StorageMoveSheet final : public QDialog {
    Q_OBJECT

  public:
    StorageMoveSheet(RecordingsFolderChanger& folder, const RecordingsFolderChanger::Plan& plan,
                     QWidget* parent);

    QPushButton& cancelButton() const { return *cancel_; }
    QPushButton& moveButton() const { return *move_; }
    QString titleText() const;
    QString sizeText() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPushButton* cancel_;
    QPushButton* move_;
    QString title_;
    QString size_;
};

}  // namespace ruzovired
