#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QImage>

#include "menubar/HaloMenu.h"

namespace ruzovired {

// The application's item in the desktop's tray: its icon, its tooltip, a click with the point the
// tray reports for it, where the icon sits when the tray says so, and the status menu for a tray
// that draws the item's menu itself. Main thread only; the hooks run on the main thread.
class StatusItemHost {
  public:
    virtual ~StatusItemHost() = default;

    // `image` is what the tray draws unless it finds `symbolicName` in the desktop's icon theme,
    // which it may then recolour for its panel.
    virtual void setIcon(const QImage& image, const std::optional<QString>& symbolicName) = 0;
    // Plain text with "&", "<", ">" already escaped.
    virtual void setToolTip(const std::string& text) = 0;
    // The icon's place on screen; nothing when the tray does not tell it.
    virtual std::optional<QRect> anchorGeometry() const = 0;
    // How many new icons a second the tray takes at a cost the desktop can bear: the breathing
    // changes the icon no more often.
    virtual double iconChangesPerSecond() const = 0;
    // The status menu may read differently now: a tray that keeps the exported menu reads it again.
    virtual void menuChanged() = 0;

    // A click on the item; `at` is the clicked point in screen coordinates, nothing when the tray
    // does not tell it.
    std::function<void(std::optional<QPoint> at)> activated;
    // The status menu as it stands, built each time a tray that draws it asks for it; `opening`:
    // the tray is about to show it, rather than reading it ahead.
    std::function<HaloMenu(bool opening)> exportedMenu;
};

}  // namespace ruzovired
