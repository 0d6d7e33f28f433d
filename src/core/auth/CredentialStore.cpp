/*
 * Supplies the defaults that build on a store's own load and deleteItem, plus a load that turns a
 * std::exception into nothing.
 */
#include "auth/CredentialStore.h"

#include <exception>

namespace ruzovired {

std::optional<std::string> CredentialStore::readBack(CredentialItem item) {
    return load(item);
}

void CredentialStore::deleteAll() {
    for (CredentialItem item : kAllCredentialItems) {
        deleteItem(item);
    }
}

std::optional<std::string> loadQuietly(CredentialStore& store, CredentialItem item) {
    try {
        return store.load(item);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace ruzovired
