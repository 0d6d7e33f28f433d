#pragma once

#include <optional>
#include <string>

#include "auth/RuzoviredIdentity.h"

namespace ruzovired {

// The status menu. For now its identity texts, which every identity surface of the application
// shares. Pure functions, safe on any thread.
class HaloMenu {
  public:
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
