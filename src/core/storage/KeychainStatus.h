#pragma once

#include <cstdint>

#include "storage/RecordingStoreError.h"

namespace ruzovired {

// The outcome of one call to the keyring (or to the random generator) as the recording key store
// reports it: one fixed code per kind of failure, carried by RecordingStoreError::keychain. The
// keyring's own error text goes to the system log, never into the code.
enum class KeychainStatus : std::int32_t {
    success = 0,
    itemNotFound = 1,           // no key item (not an error for a writer)
    serviceUnreachable = 2,     // no Secret Service answered on the session bus
    collectionLocked = 3,       // the collection is locked; we never ask the user to unlock it
    noDefaultCollection = 4,    // the keyring has no default collection to store into
    serviceFailed = 5,          // any other failure of the Secret Service
    itemWithoutSecret = 6,      // the item answered without its secret
    randomGeneratorFailed = 7,  // the system's secure random generator failed
};

inline RecordingStoreError keychainError(KeychainStatus status) {
    return RecordingStoreError::keychain(static_cast<std::int32_t>(status));
}

}  // namespace ruzovired
