#pragma once

#include <QtCore/QString>
#include <QtWidgets/QComboBox>

#include "settings/kit/SnapshotStillForm.h"

namespace ruzovired {

// The Storage pane's warning threshold: a combo box of the sizes on offer, at least as wide as its
// placeholder, which shows a stored size that is none of them with nothing selected. While a
// snapshot renders it is the settings pop-up menus' still label instead: no face, no name, no
// input. Main thread only.
class StorageThresholdPicker final : public QComboBox {
    Q_OBJECT

  public:
    explicit StorageThresholdPicker(const QString& accessibleName, QWidget* parent = nullptr);

    // Whether it draws as the still label.
    bool isStill() const { return form_.isStill(); }
    // The chosen size, or the placeholder when none is chosen.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Opens the list, unless it is the still label.
    void showPopup() override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    QSize stillSize() const;
    // The live box's width with the placeholder in it.
    int placeholderWidth() const;
    // The still label's size, or a live size widened to the placeholder.
    QSize fitted(QSize live) const;

    SnapshotStillForm form_;
};

}  // namespace ruzovired
