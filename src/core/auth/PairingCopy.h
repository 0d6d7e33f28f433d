#pragma once

#include <optional>
#include <string_view>

namespace ruzovired {

class PairingCallbackError;

// The sign-in texts shown to the user.
namespace PairingCopy {

inline constexpr std::string_view notPairedMessage =
    "Sign-in did not complete. Open the browser again and pick your workspace.";
inline constexpr std::string_view attemptExpiredMessage =
    "This sign-in took too long and has expired. Start signing in again.";
inline constexpr std::string_view notConfigured =
    "Sign-in isn't available in this version of Orvik. Update Orvik and try again.";
inline constexpr std::string_view earlierAttempt = "That sign-in was for an earlier attempt. Sign in again.";
inline constexpr std::string_view browserDidNotFinish =
    "The browser didn't finish signing in. Sign in again.";
inline constexpr std::string_view serverUnreachable =
    "Orvik couldn't reach the server. Try again in a minute.";
inline constexpr std::string_view couldNotFinish = "Orvik couldn't finish signing in. Sign in again.";
inline constexpr std::string_view couldNotSave =
    "Orvik couldn't save your sign-in. Quit and reopen Orvik, then sign in again.";

// The text to show for a failure, or nothing when it is dropped quietly (a repeated or abandoned
// callback).
std::optional<std::string_view> message(const PairingCallbackError& error);

}  // namespace PairingCopy
}  // namespace ruzovired
