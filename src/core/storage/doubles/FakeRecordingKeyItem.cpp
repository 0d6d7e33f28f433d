/*
 * Serves lookups, stores and removals from one optional byte vector, with a mutex around all
 * state. Each of these three operations counts the call first, then returns its scripted failure
 * if one is set, and only then uses the secret. Placing bytes with put skips both the counters and
 * the scripted failures.
 */
#include "storage/doubles/FakeRecordingKeyItem.h"

namespace ruzovired {

KeyringLookup FakeRecordingKeyItem::lookup() {
    std::lock_guard guard(mutex_);
    ++lookups_;
    if (lookupFailure_ != KeychainStatus::success) {
        return {lookupFailure_, std::nullopt};
    }
    // Only an absent secret counts as not found; an empty vector that was stored is still returned
    // with success.
    if (!secret_) {
        return {KeychainStatus::itemNotFound, std::nullopt};
    }
    return {KeychainStatus::success, secret_};
}

KeychainStatus FakeRecordingKeyItem::store(std::span<const std::uint8_t> secret) {
    std::lock_guard guard(mutex_);
    ++stores_;
    // Returning here leaves the earlier secret in place, so a failed store loses nothing.
    if (storeFailure_ != KeychainStatus::success) {
        return storeFailure_;
    }
    secret_.emplace(secret.begin(), secret.end());
    return KeychainStatus::success;
}

KeychainStatus FakeRecordingKeyItem::remove() {
    std::lock_guard guard(mutex_);
    ++removals_;
    if (removeFailure_ != KeychainStatus::success) {
        return removeFailure_;
    }
    // Removing when nothing is held also answers success, not itemNotFound.
    secret_.reset();
    return KeychainStatus::success;
}

void FakeRecordingKeyItem::put(std::vector<std::uint8_t> secret) {
    std::lock_guard guard(mutex_);
    secret_ = std::move(secret);
}

void FakeRecordingKeyItem::failLookups(KeychainStatus status) {
    std::lock_guard guard(mutex_);
    lookupFailure_ = status;
}

void FakeRecordingKeyItem::failStores(KeychainStatus status) {
    std::lock_guard guard(mutex_);
    storeFailure_ = status;
}

void FakeRecordingKeyItem::failRemovals(KeychainStatus status) {
    std::lock_guard guard(mutex_);
    removeFailure_ = status;
}

std::optional<std::vector<std::uint8_t>> FakeRecordingKeyItem::secret() const {
    // The lock covers the making of the returned copy, which the caller may then read freely.
    std::lock_guard guard(mutex_);
    return secret_;
}

int FakeRecordingKeyItem::lookupCount() const {
    std::lock_guard guard(mutex_);
    return lookups_;
}

int FakeRecordingKeyItem::storeCount() const {
    std::lock_guard guard(mutex_);
    return stores_;
}

int FakeRecordingKeyItem::removeCount() const {
    std::lock_guard guard(mutex_);
    return removals_;
}

}  // namespace ruzovired
