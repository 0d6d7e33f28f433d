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
// No browser opened for the sign-in page: the card offers the page to copy and takes back the link
// the browser ends on.
inline constexpr std::string_view browserDidNotOpen =
    "Orvik couldn't open your browser. Copy the sign-in link into a browser, sign in, then paste the "
    "orvik:// link it ends on.";
// A link that was not the waiting attempt's own callback came in: any page can open one, so the
// attempt waits on and the card says what happened.
inline constexpr std::string_view linkRefused =
    "Orvik refused a link that wasn't for this sign-in. The sign-in is still waiting for your browser.";
inline constexpr std::string_view notASignInLink =
    "That isn't an Orvik sign-in link. Copy the whole orvik:// link your browser ends on, then paste it "
    "again.";

// The text to show for a failure, or nothing when it is dropped quietly (a repeated or abandoned
// callback).
std::optional<std::string_view> message(const PairingCallbackError& error);

}  // namespace PairingCopy
}  // namespace ruzovired
