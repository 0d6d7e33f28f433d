#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace ruzovired {

// A failure of the credential store. A locked or unreachable keyring is its own kind, never an
// absent item: callers must not treat it as "no credentials".
class CredentialStoreError : public std::runtime_error {
  public:
    enum class Kind {
        unexpectedStatus,    // the keyring answered with an error we do not handle otherwise
        encodingFailed,      // a value to save is not valid UTF-8
        keyringLocked,       // the keyring holds the item but would not unlock it
        keyringUnreachable,  // no Secret Service answered on the session bus
    };

    static CredentialStoreError unexpectedStatus(int status);
    static CredentialStoreError encodingFailed();
    static CredentialStoreError keyringLocked();
    static CredentialStoreError keyringUnreachable();

    Kind kind() const { return kind_; }
    // The keyring's error code for unexpectedStatus; nothing for the other kinds.
    std::optional<int> status() const { return status_; }

    // The text form: the kind's name, then the status in parentheses where there is one.
    std::string text() const { return what(); }

    friend bool operator==(const CredentialStoreError& a, const CredentialStoreError& b) {
        return a.kind_ == b.kind_ && a.status_ == b.status_;
    }

  private:
    CredentialStoreError(Kind kind, std::optional<int> status);

    Kind kind_;
    std::optional<int> status_;
};

}  // namespace ruzovired
