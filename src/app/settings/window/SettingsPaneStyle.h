#pragma once

#include <array>
#include <string_view>

#include <QtGui/QColor>

#include "settings/SettingsPane.h"

namespace ruzovired {

// How the sidebar names and marks each pane. Pure; any thread.
struct SettingsPaneStyle {
    // Every pane but Meetings, in sidebar order.
    static constexpr std::array<SettingsPane, 7> settingsPanes = {
        SettingsPane::general,       SettingsPane::appearance, SettingsPane::recording,
        SettingsPane::notifications, SettingsPane::storage,    SettingsPane::account,
        SettingsPane::softwareUpdate};

    static std::string_view title(SettingsPane pane);
    // The name of the pane's symbol among the kit's drawings.
    static std::string_view symbol(SettingsPane pane);
    static QColor tint(SettingsPane pane);
};

}  // namespace ruzovired
