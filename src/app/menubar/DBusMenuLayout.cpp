/*
 * Flattens a menu into plain-text rows and serves them as a numbered tree. entries() walks the
 * menu's items and gives the header, status and next-meeting views their own rows. The constructor
 * then lists a pointer to each row, and an id is a position in that list plus firstId_. Lookups go
 * from id to row through item(), while layoutOf() goes from row to id by address, so no row may be
 * added, removed or moved to other storage once the layout is built.
 */
#include "menubar/DBusMenuLayout.h"

#include <algorithm>

#include "menubar/HaloMenuHeaderView.h"
#include "menubar/HaloMenuStatusView.h"

namespace ruzovired {

namespace {

// Names that the map lacks are left out without an error, so the result may be empty.
QVariantMap dbusMenuNamed(const QVariantMap& properties, const QStringList& names) {
    if (names.isEmpty())
        return properties;
    QVariantMap named;
    for (const auto& name : names) {
        if (const auto found = properties.find(name); found != properties.end())
            named.insert(name, *found);
    }
    return named;
}

// A parent comes before its children, and they before its next sibling: with a first id of 9, A
// holding B and C, followed by D, gives A 9, B 10, C 11 and D 12.
void dbusMenuNumber(const std::vector<DBusMenuItem>& items, std::vector<const DBusMenuItem*>& numbered) {
    for (const auto& item : items) {
        numbered.push_back(&item);
        dbusMenuNumber(item.submenu, numbered);
    }
}

DBusMenuItem dbusMenuEntry(const HaloMenuItem& item) {
    if (item.isSeparator)
        return DBusMenuItem::separator();
    std::string label = item.title;
    // The title "Inbox" with the badge "3" reads "Inbox", a middle dot, "3"; an empty badge adds
    // no dot.
    if (item.badge && !item.badge->empty())
        label += " \u00b7 " + *item.badge;
    // A row with a submenu gives up its own key, so acts() is false for it and only rows beneath
    // it can fire.
    DBusMenuItem entry = DBusMenuItem::row(std::move(label), item.submenu.empty() ? item.key : std::string());
    for (const auto& child : item.submenu) {
        entry.submenu.push_back(dbusMenuEntry(child));
        // Only children's subtitles are handled here; the subtitle of the item itself is left to
        // the caller.
        if (child.subtitle && !child.subtitle->empty())
            entry.submenu.push_back(DBusMenuItem::row(*child.subtitle, {}, false));
    }
    // Has to follow the loop, as it looks at the finished submenu: an enabled item with neither
    // key nor children is still shown disabled.
    entry.enabled = item.enabled && (!entry.key.empty() || !entry.submenu.empty());
    return entry;
}

void dbusMenuAppendStatus(std::vector<DBusMenuItem>& entries, const HaloMenu& menu,
                          const HaloMenuItem& item) {
    // The item's title is used only when there is no block; otherwise the block's headline takes
    // its place.
    if (!menu.block) {
        entries.push_back(DBusMenuItem::row(item.title, {}, false));
        return;
    }
    entries.push_back(DBusMenuItem::row(menu.block->headline, {}, false));
    if (const auto clock = HaloMenuStatusView::clockLine(*menu.block, menu.clock.now))
        entries.push_back(DBusMenuItem::row(*clock, {}, false));
    for (const auto& line : menu.block->lines)
        entries.push_back(DBusMenuItem::row(line.text, {}, false));
}

// The next meeting's card: its title opens what the card's submenu offers, and the line under it
// says when it starts and where.
void dbusMenuAppendNext(std::vector<DBusMenuItem>& entries, const HaloMenu& menu, const HaloMenuItem& item) {
    entries.push_back(dbusMenuEntry(item));
    if (!menu.meetings.next)
        return;
    const auto& next = *menu.meetings.next;
    // Start and detail are joined by a middle dot when both exist; one alone stands without it,
    // and with neither no row is added.
    std::string line;
    if (next.startsAt)
        line = HaloMenuMeetings::startsLine(*next.startsAt, next.endsAt, menu.clock.now);
    if (!next.detail.empty())
        line += (line.empty() ? "" : " \u00b7 ") + next.detail;
    if (!line.empty())
        entries.push_back(DBusMenuItem::row(std::move(line), {}, false));
}

}  // namespace

std::vector<DBusMenuItem> DBusMenuLayout::entries(const HaloMenu& menu) {
    std::vector<DBusMenuItem> entries;
    // Without the record-now chord's note: it speaks of the popup, which the chord then needs open.
    for (const auto& item : HaloMenu::items(menu.identity, menu.workspaceName, menu.notice, menu.block,
                                            menu.meetings, menu.testBuild)) {
        // Each `continue` moves on to the next menu item, so only View::none reaches the code
        // below the switch, and the other views never show item.subtitle from there.
        switch (item.view) {
            case HaloMenuItem::View::header:
                entries.push_back(DBusMenuItem::row(item.title, {}, false));
                if (const auto who = HaloMenuHeaderView::subtitle(menu.identity, menu.workspaceName))
                    entries.push_back(DBusMenuItem::row(*who, {}, false));
                continue;
            case HaloMenuItem::View::status:
                dbusMenuAppendStatus(entries, menu, item);
                continue;
            case HaloMenuItem::View::next:
                dbusMenuAppendNext(entries, menu, item);
                continue;
            case HaloMenuItem::View::none:
                break;
        }
        entries.push_back(dbusMenuEntry(item));
        if (item.subtitle && !item.subtitle->empty())
            entries.push_back(DBusMenuItem::row(*item.subtitle, {}, false));
    }
    return entries;
}

DBusMenuLayout::DBusMenuLayout(std::vector<DBusMenuItem> entries, int firstId)
    : entries_(std::move(entries)), firstId_(firstId) {
    // Runs after the rows are in the member, since the pointers must aim at entries_. Moving the
    // layout keeps them valid, because a moved vector hands over its storage.
    dbusMenuNumber(entries_, numbered_);
}

const DBusMenuItem* DBusMenuLayout::item(int id) const {
    // With a first id of 9 and four rows, ids 9 to 12 are known and 12 maps to index 3.
    if (id < firstId_ || id >= nextId())
        return nullptr;
    return numbered_[static_cast<std::size_t>(id - firstId_)];
}

int DBusMenuLayout::idOf(const DBusMenuItem& item) const {
    // Compares addresses, not contents, since two separators are equal. The item must be one of
    // this layout's own rows: a copy would get nextId(), an id that nothing has.
    const auto found = std::find(numbered_.begin(), numbered_.end(), &item);
    return firstId_ + static_cast<int>(found - numbered_.begin());
}

std::optional<DBusMenuLayoutItem> DBusMenuLayout::layout(int parentId, int depth,
                                                         const QStringList& names) const {
    // The root has no row behind it, so its one property is spelled out here.
    if (parentId == rootId)
        return layoutOf(rootId, entries_, {{QStringLiteral("children-display"), QStringLiteral("submenu")}},
                        depth, names);
    const DBusMenuItem* parent = item(parentId);
    if (!parent)
        return std::nullopt;
    return layoutOf(parentId, parent->submenu, parent->properties(), depth, names);
}

DBusMenuLayoutItem DBusMenuLayout::layoutOf(int id, const std::vector<DBusMenuItem>& children,
                                            const QVariantMap& properties, int depth,
                                            const QStringList& names) const {
    DBusMenuLayoutItem laid{id, dbusMenuNamed(properties, names), {}};
    // Depth 1 yields the children without their own children. A negative depth is passed down
    // unchanged, so it never reaches 0 and the whole subtree is copied.
    if (depth == 0)
        return laid;
    for (const auto& child : children)
        laid.children.push_back(
            layoutOf(idOf(child), child.submenu, child.properties(), depth < 0 ? depth : depth - 1, names));
    return laid;
}

std::optional<QVariantMap> DBusMenuLayout::properties(int id, const QStringList& names) const {
    if (id == rootId)
        return dbusMenuNamed({{QStringLiteral("children-display"), QStringLiteral("submenu")}}, names);
    const DBusMenuItem* found = item(id);
    // An unknown id gives no map at all, while a known item without the asked names gives an empty
    // one; GetProperty words its two errors by this difference.
    if (!found)
        return std::nullopt;
    return dbusMenuNamed(found->properties(), names);
}

}  // namespace ruzovired
