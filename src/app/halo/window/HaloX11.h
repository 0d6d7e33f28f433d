#pragma once

#include <optional>

#include <QtCore/QPoint>

class QWidget;

namespace ruzovired {

// The X11 side of the Halo window, through the xcb connection Qt holds. Every call does nothing (or
// answers nothing) on another platform. Main thread only.
namespace HaloX11 {

// Marks the native window before its first map: on every desktop, sticky, out of the taskbar and
// the pager.
void markPanel(QWidget& window);
// Where the X server has the window's top-left corner, in root coordinates.
std::optional<QPoint> rootPosition(QWidget& window);
// The window manager supports the keep-above state and keeps it on the window. True off X11.
bool keptAbove(QWidget& window);
// Asks for the window to be stacked above its siblings (granted at once without a window manager).
void raise(QWidget& window);
// A compositing manager owns the screen's `_NET_WM_CM_S<n>` selection. False off X11.
bool compositorPresent();
// On X11, no compositing manager owns the selection: translucent pixels would show black. False
// off X11, where the platform composites.
bool compositorAbsent();

}  // namespace HaloX11

}  // namespace ruzovired
