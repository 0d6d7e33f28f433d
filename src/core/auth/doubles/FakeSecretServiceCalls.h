#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "auth/CredentialStoreError.h"
#include "auth/SecretServiceCalls.h"

namespace ruzovired {

// Test double of the Secret Service calls: an in-memory keyring whose items can be locked and whose
// calls can be made to fail, the states a real keyring reaches only through a user prompt.
class FakeSecretServiceCalls final : public SecretServiceCalls {
  public:
    enum class Call { store, search, clear };
    // What an accepted store leaves behind when the keyring does not keep the write.
    enum class LostStore { keepsOldValue, keepsNothing };

    void store(const std::string& service, const std::string& account, const std::string& label,
               std::string_view secret) override;
    std::vector<FoundItem> search(const std::string& service, const std::string& account) override;
    void clear(const std::string& service, const std::string& account) override;

    // Puts raw bytes in place (as another program might), unlocked.
    void put(const std::string& service, const std::string& account, std::string bytes);
    // A locked item is found by a search but withholds its secret.
    void setLocked(const std::string& service, const std::string& account, bool locked);
    // Every later call of that kind throws the error until failing is cleared.
    void setFailure(Call call, std::optional<CredentialStoreError> error);
    // Every later store returns as if it succeeded and leaves the item as told, until told nothing.
    void setLostStores(std::optional<LostStore> lost);
    // Every later clear returns as if it succeeded and leaves the item in place, until told false.
    void setClearsIgnored(bool ignored);
    // The stored bytes, whether locked or not; nothing when absent.
    std::optional<std::string> peek(const std::string& service, const std::string& account) const;
    std::size_t itemCount() const;

  private:
    struct Item {
        std::string bytes;
        bool locked = false;
    };
    using Key = std::pair<std::string, std::string>;

    void throwIfFailing(Call call) const;

    mutable std::mutex mutex_;
    std::map<Key, Item> items_;
    std::map<Call, CredentialStoreError> failures_;
    std::optional<LostStore> lostStores_;
    bool clearsIgnored_ = false;
};

}  // namespace ruzovired
