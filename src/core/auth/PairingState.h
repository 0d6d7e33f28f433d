#pragma once

#include <string_view>

namespace ruzovired {

// Where this computer stands with the server, as the API client tracks it.
enum class PairingState {
    unpaired,
    paired,
    refreshing,
    repairRequired,
};

// The case name ("repairRequired").
std::string_view caseName(PairingState state);

// The text of the client's repair-required error.
inline constexpr std::string_view repairRequiredMessage =
    "This device's access was revoked, or your org membership changed — sign in again";
// The title of the status-menu action offered while repair is required.
inline constexpr std::string_view repairCTATitle = "Session expired — sign in again";

}  // namespace ruzovired
