/*
 * Reduces an identity and a workspace name to one display line with initials, or to nothing when
 * neither leaves any text after trimming.
 */
#include "halo/cards/shared/HaloWho.h"

#include "menubar/HaloMenu.h"
#include "support/Text.h"

namespace ruzovired {

std::optional<HaloWho> HaloWho::make(const std::optional<RuzoviredIdentity>& identity,
                                     const std::optional<std::string>& workspaceName) {
    std::string who;
    if (identity) {
        for (const auto& candidate : {identity->email, identity->displayName}) {
            // The first candidate with text left after trimming wins: a blank e-mail falls through
            // to the display name, so "  " and "Ana " give "Ana".
            if (candidate && who.empty()) {
                who = trimWhitespace(*candidate);
            }
        }
    }
    const std::string workspace = workspaceName ? trimWhitespace(*workspaceName) : std::string();
    if (who.empty() && workspace.empty()) {
        return std::nullopt;
    }
    std::string line = who;
    if (!workspace.empty()) {
        line += line.empty() ? workspace : " \u00B7 " + workspace;
    }
    return HaloWho{HaloMenu::initials(identity, workspaceName), line};
}

}  // namespace ruzovired
