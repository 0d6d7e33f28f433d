#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "auth/RuzoviredIdentity.h"
#include "auth/RuzoviredOrg.h"

namespace ruzovired {

// The workspaces the signed-in user may use, in the server's order, and who the user is.
struct RuzoviredDirectory {
    std::vector<RuzoviredOrg> orgs;
    std::optional<RuzoviredIdentity> identity;

    // "RuzoviredDirectory(orgs: [...], identity: …)" with the identity redacted.
    std::string description() const;

    friend bool operator==(const RuzoviredDirectory&, const RuzoviredDirectory&) = default;
};

std::ostream& operator<<(std::ostream& out, const RuzoviredDirectory& directory);

}  // namespace ruzovired
