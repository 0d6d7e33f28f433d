#include "auth/CachingCredentialStore.h"

#include <stdexcept>
#include <utility>

namespace ruzovired {

CachingCredentialStore::CachingCredentialStore(std::shared_ptr<CredentialStore> wrapped)
    : wrapped_(std::move(wrapped)) {
    if (!wrapped_) {
        throw std::invalid_argument("CachingCredentialStore needs a store to wrap");
    }
}

void CachingCredentialStore::save(CredentialItem item, std::string_view value) {
    std::lock_guard lock(mutex_);
    wrapped_->save(item, value);
    known_[item] = std::string(value);
}

std::optional<std::string> CachingCredentialStore::load(CredentialItem item) {
    std::lock_guard lock(mutex_);
    if (auto found = known_.find(item); found != known_.end()) {
        return found->second;
    }
    auto loaded = wrapped_->load(item);
    known_[item] = loaded;
    return loaded;
}

// The answer replaces whatever memory held, the value just saved included; when the keyring cannot
// answer, memory forgets the item so the next load asks again instead of repeating an unchecked
// value.
std::optional<std::string> CachingCredentialStore::readBack(CredentialItem item) {
    std::lock_guard lock(mutex_);
    known_.erase(item);
    auto found = wrapped_->readBack(item);
    known_[item] = found;
    return found;
}

void CachingCredentialStore::deleteItem(CredentialItem item) {
    std::lock_guard lock(mutex_);
    wrapped_->deleteItem(item);
    known_[item] = std::nullopt;
}

}  // namespace ruzovired
