#pragma once

#include <functional>

#include <QtWidgets/QWidget>

#include "menubar/HaloMenuItem.h"

namespace ruzovired {

// One drawn entry of the status menu without a hosted view: a row (title, subtitle, badge,
// shortcut, "›" before a submenu), a section header or a separator. Hover highlights an enabled
// row; a click or Return reports `activated`, hover `hovered`. Titles are plain text. Main thread
// only.
class HaloMenuRowView : public QWidget {
    Q_OBJECT

  public:
    HaloMenuRowView(HaloMenuItem item, QWidget* parent = nullptr);

    const HaloMenuItem& item() const { return item_; }
    void setHighlighted(bool highlighted);
    bool highlighted() const { return highlighted_; }
    QSize sizeHint() const override;

    std::function<void()> activated;
    std::function<void()> hovered;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    HaloMenuItem item_;
    bool highlighted_ = false;
};

}  // namespace ruzovired
