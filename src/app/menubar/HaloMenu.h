#pragma once

#include <optional>
#include <string>

#include "auth/RuzoviredIdentity.h"
#include "menubar/HaloMenuActions.h"
#include "menubar/HaloMenuClock.h"
#include "menubar/HaloMenuMeetings.h"
#include "menubar/HaloMenuStatus.h"

namespace ruzovired {

// One opening of the status menu: everything it draws and the actions its rows fire. Built afresh
// on every click on the main thread; the status item lays it out. Its identity texts, which every
// identity surface of the application shares, are pure functions, safe on any thread.
struct HaloMenu {
    std::optional<RuzoviredIdentity> identity;
    std::optional<std::string> workspaceName;
    HaloMenuActions actions;
    // The line above the status block; nothing: none.
    std::optional<std::string> notice;
    HaloMenuStatus::Inputs status;
    HaloMenuClock clock;
    HaloMenuMeetings::Sections meetings;
    bool testBuild = false;

    static HaloMenu menu(std::optional<RuzoviredIdentity> identity, std::optional<std::string> workspaceName,
                         HaloMenuActions actions, std::optional<std::string> notice,
                         HaloMenuStatus::Inputs status, HaloMenuClock clock,
                         HaloMenuMeetings::Sections meetings, bool testBuild) {
        return HaloMenu{std::move(identity), std::move(workspaceName),
                        std::move(actions),  std::move(notice),
                        std::move(status),   clock,
                        std::move(meetings), testBuild};
    }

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
