#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "auth/PairingIdentity.h"
#include "support/Uuid.h"

namespace ruzovired {

// An owed calendar discard mark of one meeting, stamped with the pairing identity under which it
// was owed. The discard id is chosen once and sent with every attempt.
struct DiscardMarkOwedRecord {
    DiscardMarkOwedRecord(std::string externalId, const Uuid& discardId,
                          std::chrono::system_clock::time_point discardedAt, std::int64_t attempts,
                          std::chrono::system_clock::time_point notBefore,
                          std::chrono::system_clock::time_point writtenAt, const PairingIdentity& owner);

    std::string externalId;
    Uuid discardId;
    std::chrono::system_clock::time_point discardedAt;
    std::int64_t attempts = 0;
    std::chrono::system_clock::time_point notBefore;
    std::chrono::system_clock::time_point writtenAt;
    std::optional<std::string> ownerUserId;
    std::optional<std::string> orgId;

    PairingIdentity owner() const { return PairingIdentity{ownerUserId, orgId}; }

    friend bool operator==(const DiscardMarkOwedRecord&, const DiscardMarkOwedRecord&) = default;
};

}  // namespace ruzovired
