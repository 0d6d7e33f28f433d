#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "auth/RuzoviredIdentity.h"

namespace ruzovired {

class CredentialStore;

// What the Account pane shows: the signed-in user, the workspace when its name is known, this
// computer's name and the dates of its registration. A value; `read` never throws.
struct AccountInfo {
    using Instant = std::chrono::system_clock::time_point;

    std::optional<RuzoviredIdentity> identity;
    std::optional<std::string> workspaceName;
    std::string deviceName;
    std::optional<Instant> registeredAt;
    std::optional<Instant> lastSeenAt;

    // The identity and the device dates as stored now, with no workspace name.
    static AccountInfo read(CredentialStore& store, std::string deviceName);
    // This computer's name: the desktop's pretty host name, else the kernel's, else "computer".
    // Asks the system bus and may block for up to two seconds.
    static std::string thisDeviceName();

    friend bool operator==(const AccountInfo&, const AccountInfo&) = default;
};

}  // namespace ruzovired
