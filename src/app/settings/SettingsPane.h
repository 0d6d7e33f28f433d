#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "support/RawValue.h"

namespace ruzovired {

// The settings window's panes, in order; the model remembers which one to show when it opens. The
// raw value is the case name.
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

template <>
struct RawValues<SettingsPane> {
    static constexpr auto entries = std::to_array<std::pair<SettingsPane, std::string_view>>({
        {SettingsPane::meetings, "meetings"},
        {SettingsPane::general, "general"},
        {SettingsPane::appearance, "appearance"},
        {SettingsPane::recording, "recording"},
        {SettingsPane::notifications, "notifications"},
        {SettingsPane::storage, "storage"},
        {SettingsPane::account, "account"},
        {SettingsPane::softwareUpdate, "softwareUpdate"},
    });
};

}  // namespace ruzovired
