#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruzovired {

// The few Secret Service calls the keyring credential store makes, so tests can stand in for the
// keyring in states a real one only reaches through a user prompt (a locked item, a failing store).
// Every call throws CredentialStoreError: keyringUnreachable when no Secret Service answers,
// keyringLocked when the keyring refuses because it is locked, unexpectedStatus otherwise.
class SecretServiceCalls {
  public:
    // One item a search found. A locked item carries no secret.
    struct FoundItem {
        bool locked = false;
        std::optional<std::string> secret;
    };

    virtual ~SecretServiceCalls() = default;

    // Stores the secret under the service and account attributes in the default collection,
    // replacing an item with the same attributes in one step.
    virtual void store(const std::string& service, const std::string& account, const std::string& label,
                       std::string_view secret) = 0;
    // The items with these attributes, unlocking them and loading their secrets where it can.
    virtual std::vector<FoundItem> search(const std::string& service, const std::string& account) = 0;
    // Deletes every item with these attributes; none is no failure.
    virtual void clear(const std::string& service, const std::string& account) = 0;
};

}  // namespace ruzovired
