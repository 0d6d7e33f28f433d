#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"

namespace ruzovired {

void MenuBarModel::setSettingsPane(std::optional<SettingsPane> value) {
    publish(*this, parts_->settingsPane_, std::move(value), &MenuBarModel::settingsPaneChanged);
}

// The pane is written first, so a new window opens on it and an open one switches to it.
void MenuBarModel::openSettingsPane(SettingsPane pane) {
    setSettingsPane(pane);
    (void)parts_->deps_.openSettingsWindow(*this);
}

}  // namespace ruzovired
