/*
 * Each counted operation first passes through count, which records the call and may throw the
 * scripted failure, and only then reaches the in-memory store. A failed call is therefore counted
 * but leaves the stored items as they were. The mutex here guards the counters and the failures,
 * while the items rely on the inner store's own lock, so counting and storing are two separate
 * steps.
 */
#include "auth/doubles/CountingCredentialStore.h"

namespace ruzovired {

void CountingCredentialStore::save(CredentialItem item, std::string_view value) {
    count(Operation::save, item);
    items_.save(item, value);
}

std::optional<std::string> CountingCredentialStore::load(CredentialItem item) {
    count(Operation::load, item);
    return items_.load(item);
}

void CountingCredentialStore::deleteItem(CredentialItem item) {
    count(Operation::deleteItem, item);
    items_.deleteItem(item);
}

int CountingCredentialStore::calls(Operation operation) const {
    std::lock_guard lock(mutex_);
    auto found = calls_.find(operation);
    return found == calls_.end() ? 0 : found->second;
}

void CountingCredentialStore::setFailure(Operation operation, CredentialItem item,
                                         std::optional<CredentialStoreError> error) {
    std::lock_guard lock(mutex_);
    // The old entry goes first because emplace would keep an existing error instead of replacing
    // it.
    failures_.erase({operation, item});
    if (error) {
        failures_.emplace(std::pair{operation, item}, *error);
    }
}

std::optional<std::string> CountingCredentialStore::peek(CredentialItem item) {
    return items_.load(item);
}

void CountingCredentialStore::count(Operation operation, CredentialItem item) {
    std::lock_guard lock(mutex_);
    // Raised before the failure lookup, so that a call that throws is counted too.
    ++calls_[operation];
    if (auto failure = failures_.find({operation, item}); failure != failures_.end()) {
        throw failure->second;
    }
}

}  // namespace ruzovired
