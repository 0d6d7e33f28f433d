#pragma once

#include <string>
#include <string_view>

#include "support/Url.h"

namespace ruzovired {

// Every text of the sign-out flow.
namespace SignOutCopy {

inline constexpr std::string_view menuItemTitle = "Sign out this computer";
inline constexpr std::string_view confirmTitle = "Sign out this computer?";
inline constexpr std::string_view confirmBody =
    "Orvik will stop recording and forget this computer's credentials. Your recordings stay on this computer "
    "and "
    "are not deleted. The device stays listed in your workspace until an admin removes it — sign-out here "
    "does "
    "not revoke it there.";
inline constexpr std::string_view confirmAction = "Sign out";
inline constexpr std::string_view cancelAction = "Cancel";
inline constexpr std::string_view strandWarningUnknown =
    "Orvik can't check whether any recordings are still waiting to upload. Anything that hasn't reached "
    "Orvik yet "
    "is abandoned permanently when you sign out.";
inline constexpr std::string_view startOverAction = "Start over";
inline constexpr std::string_view startOverBody =
    "This computer still holds credentials from a sign-in that did not finish. Start over to clear them, "
    "then pair "
    "again. The device stays listed in your workspace until an admin removes it.";
inline constexpr std::string_view registryLinkTitle = "Manage devices";
inline constexpr std::string_view registryPath = "/settings/devices";

// The warning about recordings not yet delivered: singular with "it" for one, plural with "them"
// otherwise.
std::string strandWarning(int count);

// "/settings/devices" at the base's scheme, host and port; the base's own path is not kept.
Url registryURL(const Url& base);

}  // namespace SignOutCopy
}  // namespace ruzovired
