#pragma once

#include <functional>
#include <memory>

#include "menubar/HaloMenu.h"
#include "model/MenuBarState.h"

namespace ruzovired {

// The status item in the desktop's panel: asks `state` whenever it draws its mark and `makeMenu`
// on every click for the menu it shows, and tells a tray that keeps the menu when it changed. Main thread
// only; lives for the process.
class StatusItemController {
  public:
    using StateSource = std::function<MenuBarState()>;
    using MakeMenu = std::function<HaloMenu()>;
    using Factory = std::function<std::shared_ptr<StatusItemController>(StateSource, MakeMenu)>;

    virtual ~StatusItemController() = default;

    // Builds the menu and opens it as a click would.
    virtual void openMenu() = 0;
    // After a completed sign-in the menu opens on the next loop turn once the first run is over.
    virtual void signInCompleted(bool firstRunComplete) = 0;
    // How to build the menu for a tray that reads it while the user is not opening it: such a
    // reading is no return of the user and leaves what the menu mentions once for the opening.
    virtual void readMenuWith(MakeMenu read) = 0;
    // What the menu shows may have changed.
    virtual void menuChanged() = 0;
};

}  // namespace ruzovired
