/*
 * Logs each present call and remembers the model, whose current pane then answers shownPane.
 */
#include "settings/doubles/RecordingSettingsWindow.h"

#include "model/MenuBarModel.h"

namespace ruzovired {

void RecordingSettingsWindow::present(MenuBarModel& model) {
    // Recorded before model_ is set, so the first entry has wasOpen false and later ones true.
    presentations.push_back({model.settingsPane(), model_ != nullptr});
    model_ = &model;
}

std::optional<SettingsPane> RecordingSettingsWindow::shownPane() const {
    if (!model_)
        return std::nullopt;
    // An open window with no requested pane counts as showing general.
    return model_->settingsPane().value_or(SettingsPane::general);
}

}  // namespace ruzovired
