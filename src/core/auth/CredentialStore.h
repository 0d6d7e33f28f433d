#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "auth/CredentialItem.h"
#include "auth/CredentialStoreError.h"

namespace ruzovired {

// Where the pairing credentials and cached account facts live. Implementations are shared by many
// workers (the API client, the token refresher, registration, the main thread) and are safe to
// call from any thread. Every operation throws CredentialStoreError.
class CredentialStore {
  public:
    virtual ~CredentialStore() = default;

    // Stores the text, replacing any earlier value in one step: a failed save keeps the old value.
    virtual void save(CredentialItem item, std::string_view value) = 0;
    // The stored text (possibly empty), or nothing when the item is absent.
    virtual std::optional<std::string> load(CredentialItem item) = 0;
    // What the keyring itself holds for the item now, never an answer kept from an earlier call:
    // for the checks that a write or a deletion really took. Throws like load. A store that answers
    // loads from memory must override it; one that keeps nothing answers it as a load.
    virtual std::optional<std::string> readBack(CredentialItem item);
    // Removes the item; removing an absent item succeeds.
    virtual void deleteItem(CredentialItem item) = 0;
    // Deletes the ten items in declaration order; the first failure ends the pass and is thrown,
    // leaving the later items in place.
    virtual void deleteAll();
};

// The stored text, or nothing when the item is absent or cannot be read: for cached facts whose
// absence and unreadability are handled alike. Callers that must tell a locked or unreachable
// keyring from a missing item call load.
std::optional<std::string> loadQuietly(CredentialStore& store, CredentialItem item);

}  // namespace ruzovired
