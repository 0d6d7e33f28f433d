/*
 * Builds the sign-out failures, each with a message ready to show. The three factories pick a kind
 * and fill only the payload it uses, names or message, leaving the other empty; the private
 * constructor turns both into the exception's what() text.
 */
#include "auth/SignOutError.h"

namespace ruzovired {
namespace {

// Puts the separator before each name but the first, so {"a", "b"} gives "a, b" and an empty list
// gives "".
std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : ", ") + names[i];
    }
    return text;
}

std::string describe(SignOutError::Kind kind, const std::vector<std::string>& names,
                     const std::string& message) {
    switch (kind) {
        case SignOutError::Kind::credentialsSurvived:
            return "Sign-out did not finish — this computer still holds " + joined(names) + ". " +
                   "Try again, and remove the device in your workspace if it keeps failing.";
        case SignOutError::Kind::wipeUnverified:
            return "Sign-out cleared this computer's credentials but could not confirm it: "
                   "the keyring would not answer for " +
                   joined(names) + ". " + "Remove the device in your workspace to be certain.";
        case SignOutError::Kind::storeFailure:
            return "Sign-out did not complete: " + message;
    }
    // Reached only by a value outside the listed kinds; it gives the function a result on every
    // path.
    return message;
}

}  // namespace

// The base class is initialised first, so describe() reads names and message before they are moved
// into the members.
SignOutError::SignOutError(Kind kind, std::vector<std::string> names, std::string message)
    : std::runtime_error(describe(kind, names, message)),
      kind_(kind),
      names_(std::move(names)),
      message_(std::move(message)) {}

SignOutError SignOutError::credentialsSurvived(std::vector<std::string> names) {
    return SignOutError(Kind::credentialsSurvived, std::move(names), {});
}

SignOutError SignOutError::wipeUnverified(std::vector<std::string> names) {
    return SignOutError(Kind::wipeUnverified, std::move(names), {});
}

SignOutError SignOutError::storeFailure(std::string message) {
    return SignOutError(Kind::storeFailure, {}, std::move(message));
}

}  // namespace ruzovired
