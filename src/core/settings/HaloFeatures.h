#pragma once

#include <string_view>

namespace ruzovired {

class UserDefaults;

// Two switches the application reads but never writes; a missing value or one that is not a
// Boolean leaves the switch at its default.
namespace HaloFeatures {

inline constexpr std::string_view pauseKey = "ai.brenvale.ruzovired.halo.pause";
inline constexpr std::string_view callDetectionKey = "ai.brenvale.ruzovired.halo.callDetection";

// Off unless switched on.
bool isPauseEnabled(const UserDefaults& defaults);
// On unless switched off.
bool isCallDetectionEnabled(const UserDefaults& defaults);

}  // namespace HaloFeatures
}  // namespace ruzovired
