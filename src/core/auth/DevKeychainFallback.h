#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ruzovired {

// Whether a development build asked, through its environment, to keep its credentials outside the
// protected keyring. A desktop has one Secret Service, so the decision is made and reported but
// places the items nowhere else.
namespace DevKeychainFallback {

// How the running build is signed. A development build (assertions on) stands for an ad-hoc
// signed one, a build with assertions off for one signed by a team.
enum class BundleSignature { adHoc, identified, indeterminate };

inline constexpr std::string_view environmentVariable = "ORVIK_DEV_CLASSIC_KEYCHAIN";

inline constexpr std::string_view notice =
    "DEV BUILD — tokens are in the classic keychain, without the after-first-unlock-this-device-only "
    "guarantee (§3.4.4). Background token refresh while the screen is locked is not guaranteed. Not for "
    "release.";

// True exactly when the value is "1" and the build is ad-hoc signed.
bool isEngaged(const std::optional<std::string>& environmentValue, BundleSignature signature);

bool isEngagedForRunningProcess(const std::map<std::string, std::string>& environment);

BundleSignature currentBundleSignature();

}  // namespace DevKeychainFallback
}  // namespace ruzovired
