#pragma once

#include "storage/SymmetricKeyData.h"

namespace ruzovired {

// Where the recording store gets its one key. Failures are RecordingStoreError cases.
class RecordingKeyStore {
  public:
    virtual ~RecordingKeyStore() = default;

    // The key; when there is none yet, a new random one is made, kept and returned. For sealing.
    virtual SymmetricKeyData loadOrCreateKey() = 0;
    // The key; keyUnavailable when there is none, and nothing is made. For opening.
    virtual SymmetricKeyData loadKey() = 0;
    // Whether a key exists; any failure reads as false.
    virtual bool hasKey() = 0;
    // Removes the key; removing a key that does not exist succeeds.
    virtual void deleteKey() = 0;
};

}  // namespace ruzovired
