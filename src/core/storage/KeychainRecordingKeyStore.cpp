/*
 * Hands out the recording key from the cache or else from the keyring, and only loadOrCreateKey
 * goes on to make a new one. read is the one path from a look-up to a key and fills the cache;
 * createUnderLock runs it again behind the cross-process lock before storing anything. The keyring
 * calls are injected functions, and system is what binds them to libsecret.
 */
#include "storage/KeychainRecordingKeyStore.h"

#include <openssl/crypto.h>

#include <cerrno>

#include "storage/CrossProcessLock.h"
#include "storage/LibsecretRecordingKeyItem.h"
#include "storage/RecordingStoreError.h"
#include "support/BundleIdentifier.h"
#include "support/FileError.h"
#include "support/XdgPaths.h"

namespace ruzovired {
namespace {

// Wipes a secret the keyring handed over, on every way out.
class SecretWipe {
  public:
    explicit SecretWipe(std::optional<std::vector<std::uint8_t>>& secret) : secret_(secret) {}
    ~SecretWipe() {
        if (secret_) {
            OPENSSL_cleanse(secret_->data(), secret_->size());
        }
    }
    SecretWipe(const SecretWipe&) = delete;
    SecretWipe& operator=(const SecretWipe&) = delete;

  private:
    std::optional<std::vector<std::uint8_t>>& secret_;
};

}  // namespace

std::shared_ptr<KeychainRecordingKeyStore> KeychainRecordingKeyStore::system() {
    // The three functions share ownership of this item, so it lives as long as the store holds
    // them.
    auto item = std::make_shared<LibsecretRecordingKeyItem>(std::string(service), std::string(account));
    return std::make_shared<KeychainRecordingKeyStore>(
        [item] { return item->lookup(); },
        [item](std::span<const std::uint8_t> bytes) { return item->store(bytes); },
        [item] { return item->remove(); }, RecordingKeyCache::processWide(), defaultCreationLock());
}

KeychainRecordingKeyStore::KeychainRecordingKeyStore(Lookup lookup, Store store, Remove remove,
                                                     std::shared_ptr<RecordingKeyCache> cache,
                                                     std::optional<std::filesystem::path> creationLock)
    : lookup_(std::move(lookup)),
      store_(std::move(store)),
      remove_(std::move(remove)),
      cache_(std::move(cache)),
      creationLock_(std::move(creationLock)) {}

std::optional<std::filesystem::path> KeychainRecordingKeyStore::defaultCreationLock() {
    auto state = xdg::stateHome();
    if (!state) {
        return std::nullopt;
    }
    return *state / kBundleIdentifier / "recording-key.lock";
}

SymmetricKeyData KeychainRecordingKeyStore::loadOrCreateKey() {
    if (auto key = cache_->get()) {
        return *key;
    }
    // Empty means the item is missing. Other failures throw out of read, so they never lead on to
    // createUnderLock.
    if (auto key = read()) {
        return *key;
    }
    return createUnderLock();
}

SymmetricKeyData KeychainRecordingKeyStore::loadKey() {
    if (auto key = cache_->get()) {
        return *key;
    }
    if (auto key = read()) {
        return *key;
    }
    throw RecordingStoreError::keyUnavailable("no key in Keychain");
}

bool KeychainRecordingKeyStore::hasKey() {
    if (cache_->get()) {
        return true;
    }
    // A locked or failing keyring makes read throw, so false here does not prove that the item is
    // missing.
    try {
        return read().has_value();
    } catch (const std::exception&) {
        return false;
    }
}

void KeychainRecordingKeyStore::deleteKey() {
    const auto status = remove_();
    if (status != KeychainStatus::success && status != KeychainStatus::itemNotFound) {
        throw keychainError(status);
    }
    // Reached only once the keyring holds no item; a failed removal leaves the cached key in
    // place.
    cache_->clear();
}

std::optional<SymmetricKeyData> KeychainRecordingKeyStore::read() {
    auto found = lookup_();
    // Declared after found, so it is destroyed first and wipes the bytes while the vector still
    // exists, also when a line below throws.
    SecretWipe wipe(found.secret);
    if (found.status == KeychainStatus::itemNotFound) {
        return std::nullopt;
    }
    if (found.status != KeychainStatus::success || !found.secret) {
        throw keychainError(found.status);
    }
    SymmetricKeyData key(*found.secret);
    cache_->set(key);
    return key;
}

SymmetricKeyData KeychainRecordingKeyStore::createUnderLock() {
    if (!creationLock_) {
        throw FileError(ENOENT, "open", "recording-key.lock");
    }
    // Held until the function returns, so that look-up and store form one step for every process
    // using this lock file.
    CrossProcessLock lock(*creationLock_);
    // Another process may have made the key while this one waited for the lock.
    if (auto key = read()) {
        return *key;
    }
    auto key = SymmetricKeyData::random();
    if (const auto status = store_(key.bytes()); status != KeychainStatus::success) {
        throw keychainError(status);
    }
    // Cached only after the keyring took it, so no caller gets a key that a later process could
    // not find.
    cache_->set(key);
    return key;
}

}  // namespace ruzovired
