/*
 * Keeps one optional key behind a mutex and creates it on demand, without any persistence.
 */
#include "storage/doubles/InMemoryRecordingKeyStore.h"

#include "storage/RecordingStoreError.h"

namespace ruzovired {

InMemoryRecordingKeyStore::InMemoryRecordingKeyStore(std::optional<SymmetricKeyData> seed)
    : key_(std::move(seed)) {}

SymmetricKeyData InMemoryRecordingKeyStore::loadOrCreateKey() {
    std::lock_guard guard(lock_);
    // A key is made only when none is held, so repeated calls return the same one. After deleteKey
    // the next call makes a new random key.
    if (!key_) {
        key_ = SymmetricKeyData::random();
    }
    return *key_;
}

SymmetricKeyData InMemoryRecordingKeyStore::loadKey() {
    std::lock_guard guard(lock_);
    if (!key_) {
        throw RecordingStoreError::keyUnavailable("no key in memory store");
    }
    return *key_;
}

bool InMemoryRecordingKeyStore::hasKey() {
    std::lock_guard guard(lock_);
    return key_.has_value();
}

void InMemoryRecordingKeyStore::deleteKey() {
    std::lock_guard guard(lock_);
    key_.reset();
}

}  // namespace ruzovired
