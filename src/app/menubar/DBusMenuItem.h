#pragma once

#include <string>
#include <vector>

#include <QtCore/QVariantMap>

namespace ruzovired {

// One entry of the status menu as a com.canonical.dbusmenu host draws it: a plain-text label row,
// a separator, or a row that opens a submenu. Only a row that is enabled and has a key acts; the
// key is the status menu's own, fired as its popup fires it. A plain value; any thread.
struct DBusMenuItem {
    std::string label;
    // The status menu's item key; empty for rows that do not act.
    std::string key;
    bool enabled = true;
    bool isSeparator = false;
    std::vector<DBusMenuItem> submenu;

    bool operator==(const DBusMenuItem&) const = default;

    // Whether a click on the row fires its key.
    bool acts() const { return enabled && !isSeparator && !key.empty(); }
    // The item's properties as the protocol names them: "type", "label" (its underscores doubled,
    // as a single one marks a mnemonic), "enabled", "visible" and "children-display".
    QVariantMap properties() const;

    static DBusMenuItem row(std::string label, std::string key = {}, bool enabled = true);
    static DBusMenuItem separator();
};

}  // namespace ruzovired
