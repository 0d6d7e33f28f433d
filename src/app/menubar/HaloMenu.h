#pragma once

#include <optional>
#include <string>

#include "auth/RuzoviredIdentity.h"
#include "menubar/HaloMenuActions.h"
#include "menubar/HaloMenuClock.h"
#include "menubar/HaloMenuItem.h"
#include "menubar/HaloMenuMeetings.h"
#include "menubar/HaloMenuStatus.h"

namespace ruzovired {

// One opening of the status menu: everything it draws and the actions its rows fire. Built afresh
// on every click on the main thread; the status item lays it out from `items()`, the value tree of
// its entries. Its identity texts, which every identity surface of the application shares, and the
// tree are pure functions, safe on any thread.
struct HaloMenu {
    using Row = HaloMenuStatus::Row;

    std::optional<RuzoviredIdentity> identity;
    std::optional<std::string> workspaceName;
    HaloMenuActions actions;
    // The line above the status block; nothing: none.
    std::optional<std::string> notice;
    HaloMenuStatus::Inputs status;
    // The status block drawn from `status`; nothing: the menu shows none.
    std::optional<HaloMenuStatus> block;
    HaloMenuClock clock;
    HaloMenuMeetings::Sections meetings;
    bool testBuild = false;
    // Drawn under the record-now row when the global chord cannot work; nothing: none.
    std::optional<std::string> recordNowNote;

    static HaloMenu menu(std::optional<RuzoviredIdentity> identity, std::optional<std::string> workspaceName,
                         HaloMenuActions actions, std::optional<std::string> notice,
                         HaloMenuStatus::Inputs status, HaloMenuClock clock,
                         HaloMenuMeetings::Sections meetings, bool testBuild) {
        auto block = HaloMenuStatus::make(status);
        return HaloMenu{std::move(identity),
                        std::move(workspaceName),
                        std::move(actions),
                        std::move(notice),
                        std::move(status),
                        std::move(block),
                        clock,
                        std::move(meetings),
                        testBuild,
                        std::nullopt};
    }

    // The entries in menu order: header, notice, status block and its actions, the meetings, the
    // fixed rows with their separators.
    std::vector<HaloMenuItem> items() const;
    static std::vector<HaloMenuItem> items(const std::optional<RuzoviredIdentity>& identity,
                                           const std::optional<std::string>& workspaceName,
                                           const std::optional<std::string>& notice,
                                           const std::optional<HaloMenuStatus>& block,
                                           const HaloMenuMeetings::Sections& meetings, bool testBuild);
    // One meeting's entry, with its submenu when it has one.
    static HaloMenuItem meetingItem(const HaloMenuMeetings::Item& item);
    static std::vector<HaloMenuItem> meetingSubmenu(const HaloMenuMeetings::Item& item);
    // A row's key-sequence text; the record-now row's is the global chord's.
    static std::string shortcut(Row row);

    // The first of display name, workspace name, e-mail that is not blank, trimmed; else "Orvik".
    static std::string headerName(const std::optional<RuzoviredIdentity>& identity,
                                  const std::optional<std::string>& workspaceName);
    // The upper-cased first characters of the first two words of the display name (words split at
    // spaces and tabs only); without a display name, the first character of the header name. Never
    // empty.
    static std::string initials(const std::optional<RuzoviredIdentity>& identity,
                                const std::optional<std::string>& workspaceName);
};

}  // namespace ruzovired
