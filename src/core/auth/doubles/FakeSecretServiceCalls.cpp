/*
 * Keeps secrets in a map keyed by the pair of service and account, and consults scripted state
 * before it touches them. Store, search and clear take the lock, throw if their kind is set to
 * fail, and then act or only seem to act, as the lost-store and ignored-clear settings say. The
 * remaining public methods arrange or inspect the same state and are not subject to those
 * failures.
 */
#include "auth/doubles/FakeSecretServiceCalls.h"

namespace ruzovired {

// The caller must already hold the mutex, which is not recursive, so locking it here again would
// be an error. The entry stays in the map, so the failure repeats on later calls.
void FakeSecretServiceCalls::throwIfFailing(Call call) const {
    if (auto found = failures_.find(call); found != failures_.end()) {
        throw found->second;
    }
}

void FakeSecretServiceCalls::store(const std::string& service, const std::string& account, const std::string&,
                                   std::string_view secret) {
    std::lock_guard lock(mutex_);
    throwIfFailing(Call::store);
    // With keepsNothing even an older value disappears. With keepsOldValue neither branch runs and
    // the map is left alone. With no loss set the whole item is replaced, which also unlocks it.
    if (lostStores_ == LostStore::keepsNothing) {
        items_.erase({service, account});
    } else if (!lostStores_) {
        items_[{service, account}] = Item{std::string(secret), false};
    }
}

std::vector<SecretServiceCalls::FoundItem> FakeSecretServiceCalls::search(const std::string& service,
                                                                          const std::string& account) {
    std::lock_guard lock(mutex_);
    throwIfFailing(Call::search);
    auto found = items_.find({service, account});
    if (found == items_.end()) {
        return {};
    }
    FoundItem item;
    item.locked = found->second.locked;
    // A locked item is still returned, without its bytes, so the caller can tell it from an absent
    // one, which gives an empty list.
    if (!item.locked) {
        item.secret = found->second.bytes;
    }
    return {item};
}

void FakeSecretServiceCalls::clear(const std::string& service, const std::string& account) {
    std::lock_guard lock(mutex_);
    throwIfFailing(Call::clear);
    if (!clearsIgnored_) {
        items_.erase({service, account});
    }
}

void FakeSecretServiceCalls::put(const std::string& service, const std::string& account, std::string bytes) {
    std::lock_guard lock(mutex_);
    items_[{service, account}] = Item{std::move(bytes), false};
}

void FakeSecretServiceCalls::setLocked(const std::string& service, const std::string& account, bool locked) {
    std::lock_guard lock(mutex_);
    // Indexing creates a missing item with empty bytes, so even setting the lock of an unknown
    // pair makes it count in itemCount.
    items_[{service, account}].locked = locked;
}

void FakeSecretServiceCalls::setFailure(Call call, std::optional<CredentialStoreError> error) {
    std::lock_guard lock(mutex_);
    failures_.erase(call);
    if (error) {
        failures_.emplace(call, *error);
    }
}

void FakeSecretServiceCalls::setLostStores(std::optional<LostStore> lost) {
    std::lock_guard lock(mutex_);
    lostStores_ = lost;
}

void FakeSecretServiceCalls::setClearsIgnored(bool ignored) {
    std::lock_guard lock(mutex_);
    clearsIgnored_ = ignored;
}

std::optional<std::string> FakeSecretServiceCalls::peek(const std::string& service,
                                                        const std::string& account) const {
    std::lock_guard lock(mutex_);
    auto found = items_.find({service, account});
    if (found == items_.end()) {
        return std::nullopt;
    }
    return found->second.bytes;
}

std::size_t FakeSecretServiceCalls::itemCount() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

}  // namespace ruzovired
