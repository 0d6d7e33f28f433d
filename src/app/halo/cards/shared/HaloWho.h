#pragma once

#include <optional>
#include <string>

#include "auth/RuzoviredIdentity.h"

namespace ruzovired {

// Which account and workspace a recording goes to, as the who line and the status menu's header
// say it: the avatar's letters and the line. A plain value, made only by `make`.
struct HaloWho {
    std::string initials;
    std::string line;

    // The trimmed e-mail (else the trimmed display name) and the trimmed workspace name, joined by
    // " · "; nothing when both are missing or blank. The initials are the status menu's.
    static std::optional<HaloWho> make(const std::optional<RuzoviredIdentity>& identity,
                                       const std::optional<std::string>& workspaceName);

    bool operator==(const HaloWho&) const = default;
};

}  // namespace ruzovired
