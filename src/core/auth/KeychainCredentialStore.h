#pragma once

#include <memory>
#include <string>

#include "auth/CredentialStore.h"

namespace ruzovired {

class SecretServiceCalls;

// The credential items in the desktop keyring (Secret Service): one item per credential, found by
// the attributes "service" (this store's service) and "account" (the item's account name). Holds no
// mutable state; safe to call from any thread.
class KeychainCredentialStore final : public CredentialStore {
  public:
    // `useDataProtection` has no counterpart in a Secret Service and changes nothing; it is kept so
    // the caller's decision stays visible. Without calls the store talks to libsecret.
    KeychainCredentialStore(std::string service, bool useDataProtection,
                            std::shared_ptr<SecretServiceCalls> calls = nullptr);

    const std::string& service() const { return service_; }
    bool useDataProtection() const { return useDataProtection_; }

    void save(CredentialItem item, std::string_view value) override;
    // Bytes that are not UTF-8 (left by another program) read as an absent item.
    std::optional<std::string> load(CredentialItem item) override;
    void deleteItem(CredentialItem item) override;

  private:
    std::string service_;
    bool useDataProtection_;
    std::shared_ptr<SecretServiceCalls> calls_;
};

}  // namespace ruzovired
