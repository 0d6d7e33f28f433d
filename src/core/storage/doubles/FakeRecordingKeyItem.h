#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "storage/KeyringLookup.h"

namespace ruzovired {

// Test double of the keyring item: holds the secret in memory, counts the calls and can be made to
// answer with a failure, such as the locked collection a real keyring reaches only through a user.
class FakeRecordingKeyItem {
  public:
    KeyringLookup lookup();
    KeychainStatus store(std::span<const std::uint8_t> secret);
    KeychainStatus remove();

    // Puts raw bytes in place (as another program might).
    void put(std::vector<std::uint8_t> secret);
    // Every later call of that kind answers with the status until it is set back to success.
    void failLookups(KeychainStatus status);
    void failStores(KeychainStatus status);
    void failRemovals(KeychainStatus status);

    std::optional<std::vector<std::uint8_t>> secret() const;
    int lookupCount() const;
    int storeCount() const;
    int removeCount() const;

  private:
    mutable std::mutex mutex_;
    std::optional<std::vector<std::uint8_t>> secret_;
    KeychainStatus lookupFailure_ = KeychainStatus::success;
    KeychainStatus storeFailure_ = KeychainStatus::success;
    KeychainStatus removeFailure_ = KeychainStatus::success;
    int lookups_ = 0;
    int stores_ = 0;
    int removals_ = 0;
};

}  // namespace ruzovired
