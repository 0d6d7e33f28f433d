/*
 * Keeps one string per credential item in a map, and each method holds the mutex for its whole
 * body, so calls from several threads take effect one after another.
 */
#include "auth/doubles/InMemoryCredentialStore.h"

namespace ruzovired {

void InMemoryCredentialStore::save(CredentialItem item, std::string_view value) {
    std::lock_guard lock(mutex_);
    // Replaces an earlier value.
    items_[item] = std::string(value);
}

std::optional<std::string> InMemoryCredentialStore::load(CredentialItem item) {
    std::lock_guard lock(mutex_);
    auto found = items_.find(item);
    if (found == items_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void InMemoryCredentialStore::deleteItem(CredentialItem item) {
    std::lock_guard lock(mutex_);
    // Erasing an absent item does nothing.
    items_.erase(item);
}

void InMemoryCredentialStore::deleteAll() {
    std::lock_guard lock(mutex_);
    items_.clear();
}

}  // namespace ruzovired
