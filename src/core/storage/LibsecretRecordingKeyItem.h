#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "storage/KeyringLookup.h"

namespace ruzovired {

// The recording key's item in the Secret Service through libsecret: schema "ai.brenvale.ruzovired"
// with the string attributes "service" and "account" (shared with the credential store), a binary
// secret, stored in the default collection. Never asks the user for anything: a locked collection
// is reported as collectionLocked, never unlocked through a prompt, and no collection is ever
// created. The keyring's error texts go to the system log. Safe to call from any thread.
class LibsecretRecordingKeyItem {
  public:
    LibsecretRecordingKeyItem(std::string service, std::string account);

    KeyringLookup lookup() const;
    // Replaces an item with the same attributes.
    KeychainStatus store(std::span<const std::uint8_t> secret) const;
    // success when nothing matched too.
    KeychainStatus remove() const;

  private:
    std::string service_;
    std::string account_;
};

}  // namespace ruzovired
