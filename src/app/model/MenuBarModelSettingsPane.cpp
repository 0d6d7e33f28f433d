#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "settings/SettingsSplitWindowController.h"

namespace ruzovired {

void MenuBarModel::setSettingsPane(std::optional<SettingsPane> value) {
    publish(*this, parts_->settingsPane_, std::move(value), &MenuBarModel::settingsPaneChanged);
}

// The pane is written first, so a new window opens on it and an open one switches to it.
void MenuBarModel::openSettingsPane(SettingsPane pane) {
    setSettingsPane(pane);
    if (settingsWindowOpener) {
        (void)settingsWindowOpener();
        return;
    }
    if (const auto controller = SettingsSplitWindowController::shared())
        controller->present(*this);
}

}  // namespace ruzovired
