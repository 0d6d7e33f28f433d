#pragma once

namespace ruzovired {

// The settings window's panes, in order; the model remembers which one to show when it opens.
enum class SettingsPane {
    meetings,
    general,
    appearance,
    recording,
    notifications,
    storage,
    account,
    softwareUpdate
};

}  // namespace ruzovired
