#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "storage/KeyringLookup.h"
#include "storage/RecordingKeyCache.h"
#include "storage/RecordingKeyStore.h"

namespace ruzovired {

// The store key in the desktop keyring (Secret Service), one item found by service and account.
//
// A locked or unreachable keyring is keychain(status), never "no key": nothing is created or
// replaced because the keyring could not be read. Since storing replaces an existing item, a key is
// created only under a lock file shared by every process of the user, after a second look-up
// finds the item still missing. Once read, the key is kept in the cache for the life of the process
// (so the keyring is asked once), and deleteKey empties it.
class KeychainRecordingKeyStore final : public RecordingKeyStore {
  public:
    static constexpr std::string_view service = "ai.brenvale.ruzovired.recording-key";
    static constexpr std::string_view account = "recording-aes-256";

    using Lookup = std::function<KeyringLookup()>;
    using Store = std::function<KeychainStatus(std::span<const std::uint8_t>)>;
    using Remove = std::function<KeychainStatus()>;

    // The application's: the keyring through libsecret, the process-wide cache, the lock file in
    // the application's state folder.
    static std::shared_ptr<KeychainRecordingKeyStore> system();

    // `creationLock` is the lock file; without one a key cannot be created (FileError ENOENT).
    KeychainRecordingKeyStore(Lookup lookup, Store store, Remove remove,
                              std::shared_ptr<RecordingKeyCache> cache,
                              std::optional<std::filesystem::path> creationLock);

    // "recording-key.lock" in the application's state folder; nothing without a state folder.
    static std::optional<std::filesystem::path> defaultCreationLock();

    SymmetricKeyData loadOrCreateKey() override;
    // keyUnavailable "no key in Keychain" when the item is missing.
    SymmetricKeyData loadKey() override;
    bool hasKey() override;
    void deleteKey() override;

  private:
    // The key in the keyring, nothing when the item is missing; remembered in the cache.
    std::optional<SymmetricKeyData> read();
    SymmetricKeyData createUnderLock();

    Lookup lookup_;
    Store store_;
    Remove remove_;
    std::shared_ptr<RecordingKeyCache> cache_;
    std::optional<std::filesystem::path> creationLock_;
};

}  // namespace ruzovired
