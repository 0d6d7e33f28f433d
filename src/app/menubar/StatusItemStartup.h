#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "menubar/HaloMenu.h"
#include "menubar/StatusItemController.h"

namespace ruzovired {

class Executor;
class HotKeyRegistrar;
class MenuBarModel;

// Connects the status item to the model once at launch: the item reads the model's state and builds
// its menu from the model on every click, and for a tray that reads it ahead, which hears of each
// change of what the menu shows; a completed sign-in and the onboarding flow open the menu, and the
// record-now chord runs the menu's record-now action. Opening the menu is always queued on
// the main executor, so an action never reopens the menu it runs in. Main thread only; the model
// outlives the item.
namespace StatusItemStartup {

struct Parts {
    StatusItemController::Factory makeController;
    // Not kept by `start`: the caller keeps the registrar for as long as the chord is to act.
    std::shared_ptr<HotKeyRegistrar> hotKeys;
    std::shared_ptr<Executor> mainExecutor;
    // Whether this is a test build; nothing: it is not.
    std::function<bool()> testBuild;
};

// The controller, or nothing without a factory.
std::shared_ptr<StatusItemController> start(MenuBarModel& model, const Parts& parts);

// One opening of the menu as the model stands at `now`, with the actions of its meeting lines; the
// notice it mentions once is used up unless the menu is only read ahead (`opening` false).
HaloMenu buildMenu(MenuBarModel& model, std::function<void()> openMenu,
                   std::chrono::system_clock::time_point now, bool testBuild, bool opening = true);

}  // namespace StatusItemStartup

}  // namespace ruzovired
