#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include "menubar/DBusMenuItem.h"
#include "menubar/DBusMenuLayoutItem.h"
#include "menubar/HaloMenu.h"

namespace ruzovired {

// The status menu as one revision of a com.canonical.dbusmenu layout: `entries` turns a menu into
// rows a host can draw (the header, status and next-meeting blocks become label rows, each line its
// own; a subtitle becomes a row under its entry; only rows that act are enabled; no shortcut, nor
// the record-now chord's note, which speaks of the popup), and a layout numbers them depth first
// from `firstId` on, under the root, which is 0. Ids a layout did not give are unknown to it, so a
// host's id from an older revision finds nothing. Holds its entries in place: moved, never copied.
// Any thread.
class DBusMenuLayout {
  public:
    static constexpr int rootId = 0;

    static std::vector<DBusMenuItem> entries(const HaloMenu& menu);

    DBusMenuLayout() = default;
    DBusMenuLayout(std::vector<DBusMenuItem> entries, int firstId);
    DBusMenuLayout(const DBusMenuLayout&) = delete;
    DBusMenuLayout& operator=(const DBusMenuLayout&) = delete;
    DBusMenuLayout(DBusMenuLayout&&) = default;
    DBusMenuLayout& operator=(DBusMenuLayout&&) = default;

    const std::vector<DBusMenuItem>& entries() const { return entries_; }
    // The first id a following revision may give.
    int nextId() const { return firstId_ + static_cast<int>(numbered_.size()); }
    bool contains(int id) const { return id == rootId || item(id) != nullptr; }
    // The entry of an id; nothing for the root and for an id this layout did not give.
    const DBusMenuItem* item(int id) const;
    // The subtree under `parentId`, `depth` levels deep (-1: all of it), each item with the named
    // properties (none named: all); nothing for an unknown id.
    std::optional<DBusMenuLayoutItem> layout(int parentId, int depth, const QStringList& names) const;
    // The named properties of an item (none named: all); nothing for an unknown id.
    std::optional<QVariantMap> properties(int id, const QStringList& names) const;

  private:
    DBusMenuLayoutItem layoutOf(int id, const std::vector<DBusMenuItem>& children,
                                const QVariantMap& properties, int depth, const QStringList& names) const;
    int idOf(const DBusMenuItem& item) const;

    std::vector<DBusMenuItem> entries_;
    int firstId_ = 1;
    // Every entry, depth first: the one at index i has the id firstId_ + i.
    std::vector<const DBusMenuItem*> numbered_;
};

}  // namespace ruzovired
