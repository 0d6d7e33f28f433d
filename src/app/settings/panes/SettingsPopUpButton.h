#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QtCore/QString>
#include <QtWidgets/QAbstractButton>

#include "settings/kit/SnapshotStillForm.h"

class QMenu;

namespace ruzovired {

// A pop-up menu drawn as a button showing its current text and the up-and-down chevrons. A click
// opens a menu built afresh from the item source, the chosen item's action runs when picked. While
// a snapshot renders it is the still label alone: no face, no name, no input. Main thread only.
class SettingsPopUpButton final : public QAbstractButton {
    Q_OBJECT

  public:
    struct Item {
        QString title;
        bool marked = false;
        // A divider stands above it.
        bool startsSection = false;
        std::function<void()> choose;
    };
    using Items = std::function<std::vector<Item>()>;

    SettingsPopUpButton(const QString& accessibleName, Items items, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // The menu as a click would open it now; the caller owns it.
    std::unique_ptr<QMenu> makeMenu();
    // Whether it draws as the still label.
    bool isStill() const { return form_.isStill(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void open();

    SnapshotStillForm form_;
    Items items_;
};

}  // namespace ruzovired
