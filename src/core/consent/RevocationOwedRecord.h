#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "auth/PairingIdentity.h"

namespace ruzovired {

// An owed discard revocation of one meeting's recording authorization, stamped with the pairing
// identity under which it was owed.
struct RevocationOwedRecord {
    RevocationOwedRecord() = default;
    RevocationOwedRecord(std::string externalId, std::int64_t attempts,
                         std::chrono::system_clock::time_point notBefore,
                         std::chrono::system_clock::time_point writtenAt, const PairingIdentity& owner);

    std::string externalId;
    std::int64_t attempts = 0;
    std::chrono::system_clock::time_point notBefore;
    std::chrono::system_clock::time_point writtenAt;
    std::optional<std::string> ownerUserId;
    std::optional<std::string> orgId;

    PairingIdentity owner() const { return PairingIdentity{ownerUserId, orgId}; }

    friend bool operator==(const RevocationOwedRecord&, const RevocationOwedRecord&) = default;
};

}  // namespace ruzovired
