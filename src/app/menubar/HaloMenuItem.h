#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ruzovired {

// One entry of the status menu as a value: what the popup draws and the key its target fires.
// Titles are shown as plain text. A plain value; any thread.
struct HaloMenuItem {
    // The hosted views; `none` draws the title.
    enum class View { none, header, status, next };
    // `risk`: the sign-out row's red; `muted`: a skipped meeting; `sectionHeader`: "Today".
    enum class Styling { plain, risk, muted, sectionHeader };

    std::string title;
    // The item key; empty for items that do not act.
    std::string key;
    bool enabled = true;
    bool isSeparator = false;
    // Portable key-sequence text ("Ctrl+O"); empty: none.
    std::string shortcut;
    View view = View::none;
    Styling styling = Styling::plain;
    std::optional<std::string> subtitle;
    std::optional<std::string> badge;
    std::vector<HaloMenuItem> submenu;

    bool operator==(const HaloMenuItem&) const = default;

    static HaloMenuItem separator() {
        HaloMenuItem item;
        item.isSeparator = true;
        item.enabled = false;
        return item;
    }
};

}  // namespace ruzovired
