#pragma once

#include <QtGui/QIcon>

namespace ruzovired {

// Who the application's windows and dialogs say they are. Desktops match a window to the installed
// entry by its class (the entry's StartupWMClass) or by the entry's file name, and show the entry's
// name and icon for it; a dialog without a title of its own falls back to the application's name.
// Plain functions of the main thread: `nameTheApplication` before the application object exists (the
// window class is read when the first window is made), `giveWindowsTheIcon` once it does.
namespace ApplicationIdentity {

// The name users know the application by; also the class of every window.
inline constexpr const char* kName = "Orvik";
// The installed desktop entry's file name, without ".desktop".
inline constexpr const char* kDesktopEntry = "ai.brenvale.ruzovired";

void nameTheApplication();
void giveWindowsTheIcon();
// The application's mark at the sizes window managers and task lists ask for.
QIcon icon();

}  // namespace ApplicationIdentity

}  // namespace ruzovired
