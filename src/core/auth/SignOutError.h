#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace ruzovired {

// Why a sign-out did not verifiably forget this computer's pairing.
class SignOutError : public std::runtime_error {
  public:
    enum class Kind {
        credentialsSurvived,  // names: items that still hold a value after the deletion
        wipeUnverified,       // names: items whose read-back failed
        storeFailure,         // message: the deletion itself failed
    };

    static SignOutError credentialsSurvived(std::vector<std::string> names);
    static SignOutError wipeUnverified(std::vector<std::string> names);
    static SignOutError storeFailure(std::string message);

    Kind kind() const { return kind_; }
    // The account names, ascending (credentialsSurvived, wipeUnverified).
    const std::vector<std::string>& names() const { return names_; }
    // The store error's text form (storeFailure).
    const std::string& message() const { return message_; }

    // The text shown to the user.
    std::string userMessage() const { return what(); }

    friend bool operator==(const SignOutError& a, const SignOutError& b) {
        return a.kind_ == b.kind_ && a.names_ == b.names_ && a.message_ == b.message_;
    }

  private:
    SignOutError(Kind kind, std::vector<std::string> names, std::string message);

    Kind kind_;
    std::vector<std::string> names_;
    std::string message_;
};

}  // namespace ruzovired
