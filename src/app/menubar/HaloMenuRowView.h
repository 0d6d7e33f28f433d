#pragma once

#include <optional>

#include <QtCore/QRectF>

#include "menubar/HaloMenuItem.h"
#include "menubar/HaloMenuTextBlock.h"

class QPainter;
class QWidget;

namespace ruzovired {

// One entry of the status menu without a hosted view, drawn by its popup: a row (title, subtitle,
// badge, shortcut, "›" before a submenu), a section header or a separator. Its height follows from
// the entry alone: a subtitle wraps under the title across the menu's width, whole; a highlighted row turns
// white on the accent fill. Refers to an entry its popup keeps for as long as the row lives. Titles are plain
// text. Main thread only.
class HaloMenuRowView {
  public:
    explicit HaloMenuRowView(const HaloMenuItem& item);

    const HaloMenuItem& item() const { return *item_; }
    int height() const;
    // An enabled row with a key or a submenu: one the keyboard and the pointer highlight.
    bool acts() const;
    // Draws the row into its rectangle, in the colours of the scheme the widget draws in.
    void paint(QPainter& painter, const QRectF& rect, const QWidget* scheme, bool highlighted) const;

  private:
    const HaloMenuItem* item_;
    std::optional<HaloMenuTextBlock> subtitle_;
};

}  // namespace ruzovired
