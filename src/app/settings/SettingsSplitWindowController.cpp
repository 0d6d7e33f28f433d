/*
 * Holds the shared Settings window controller in one static pointer that `shared` reads and
 * `setShared` replaces.
 */
#include "settings/SettingsSplitWindowController.h"

namespace ruzovired {
namespace {

std::shared_ptr<SettingsSplitWindowController>& sharedSettingsWindowController() {
    // Created empty on first use, then keeps its controller alive until another is set or the
    // program ends.
    static std::shared_ptr<SettingsSplitWindowController> controller;
    return controller;
}

}  // namespace

std::shared_ptr<SettingsSplitWindowController> SettingsSplitWindowController::shared() {
    return sharedSettingsWindowController();
}

void SettingsSplitWindowController::setShared(std::shared_ptr<SettingsSplitWindowController> controller) {
    sharedSettingsWindowController() = std::move(controller);
}

}  // namespace ruzovired
