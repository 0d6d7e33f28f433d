#pragma once

#include <optional>

#include <QtCore/QRect>
#include <QtGui/QRegion>

#include "halo/window/HaloWindowHold.h"

class QWidget;

namespace ruzovired {

// The X11 side of the Halo window, through the xcb connection Qt holds. Every call does nothing (or
// answers nothing) on another platform. Main thread only.
namespace HaloX11 {

// Marks the native window before its first map: on every desktop, sticky, out of the taskbar and
// the pager.
void markPanel(QWidget& window);
// Asks the window manager, as for a mapped window, for the states `markPanel` gives the window and
// for no demand of attention. A window manager that re-manages the window takes them back this way.
void askPanelState(QWidget& window);
// Where and how large the X server has the window, in root coordinates and Qt's units.
std::optional<QRect> rootGeometry(QWidget& window);
// Whether the window manager keeps the window above others. Kept off X11.
HaloWindowHold::Stacking stacking(QWidget& window);
// The window's state keeps it out of the taskbar and the pager and asks for no attention. True off
// X11.
bool outOfTaskbar(QWidget& window);
// Only the region (the window's own coordinates) takes the pointer; an empty region gives the whole
// window back. Nothing before the native window exists.
void setInputShape(QWidget& window, const QRegion& region);
// Asks for the window to be stacked above its siblings (granted at once without a window manager).
void raise(QWidget& window);
// A compositing manager owns the screen's `_NET_WM_CM_S<n>` selection. False off X11.
bool compositorPresent();
// On X11, no compositing manager owns the selection: translucent pixels would show black. False
// off X11, where the platform composites.
bool compositorAbsent();
// The X server is XWayland: a click on a Wayland surface reaches no X client, whatever it grabs.
// XWayland names its outputs XWAYLAND0, XWAYLAND1…; releases from 23.1 also offer the XWAYLAND
// extension, and may name their outputs after the compositor's. False off X11.
bool serverIsXWayland();

}  // namespace HaloX11

}  // namespace ruzovired
