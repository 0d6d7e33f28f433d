#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "storage/KeychainStatus.h"

namespace ruzovired {

// What one look-up of the key item in the keyring found: success with the item's secret, the item
// missing, or the failure. Whoever takes the secret wipes it.
struct KeyringLookup {
    KeychainStatus status = KeychainStatus::itemNotFound;
    std::optional<std::vector<std::uint8_t>> secret;
};

}  // namespace ruzovired
