#pragma once

#include <QtWidgets/QWidget>

namespace ruzovired {

// A window of ours under the open status menu, over every screen: transparent, override-redirect,
// never focused. Under XWayland a click on a Wayland surface (the panel, the desktop, another
// program's window) never reaches the menu's pointer grab, and GNOME Shell moves no X focus for a
// click on its panel or its bare desktop: spread below the menu, this window takes such a click
// instead, on an X surface of ours, where the menu hears it. It draws nothing, so it shows only
// where a compositor blends it, which XWayland always has. Owned by the menu's first level; main
// thread only.
class HaloMenuClickCatcher : public QWidget {
    Q_OBJECT

  public:
    HaloMenuClickCatcher();

    // Covers every screen and shows: a window shown after it (the menu) is stacked above it.
    void spread();

  signals:
    // A button went down on it: outside every level of the menu.
    void pressed();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ruzovired
