#pragma once

#include <QtCore/QRect>

class QScreen;

namespace ruzovired {

// What of a screen the desktop's panels leave free, in Qt coordinates, as the window manager says
// at the moment of asking: on X11 (XWayland too) the current desktop's _NET_WORKAREA on the root
// window, met with the screen; elsewhere, or when the window manager says nothing of it, the
// screen's available geometry as Qt has it. Qt keeps a copy of its own that it does not read again
// for a screen that comes back after the last one was gone, so a menu placed by that copy opens over
// the panel. Main thread only; each call is one round trip to the X server.
namespace ScreenWorkArea {

QRect available(const QScreen& screen);

// The work area `workArea` (root window coordinates, device pixels) met with the screen of Qt
// geometry `screen` at `ratio` device pixels a Qt pixel, in Qt coordinates; nothing (an empty
// rectangle) when they do not meet. Pure; any thread.
QRect onScreen(QRect workArea, QRect screen, qreal ratio);

}  // namespace ScreenWorkArea

}  // namespace ruzovired
