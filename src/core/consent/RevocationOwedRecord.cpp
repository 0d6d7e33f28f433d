/*
 * Builds an owed record from its queue fields and a pairing identity, whose two optional parts are
 * stored as separate members; owner() joins them again when the record is encoded.
 */
#include "consent/RevocationOwedRecord.h"

#include <utility>

namespace ruzovired {

RevocationOwedRecord::RevocationOwedRecord(std::string externalId, std::int64_t attempts,
                                           std::chrono::system_clock::time_point notBefore,
                                           std::chrono::system_clock::time_point writtenAt,
                                           const PairingIdentity& owner)
    : externalId(std::move(externalId)),
      attempts(attempts),
      notBefore(notBefore),
      writtenAt(writtenAt),
      ownerUserId(owner.userId),
      orgId(owner.orgId) {}

}  // namespace ruzovired
