/*
 * Fills an owed mark from its parts and splits the pairing identity into two optional fields,
 * which owner() joins again.
 */
#include "consent/DiscardMarkOwedRecord.h"

#include <utility>

namespace ruzovired {

// The initialisers keep the declaration order of the members. Inside the parentheses externalId is
// the by-value parameter, which is moved from, so a body added here must not read it.
DiscardMarkOwedRecord::DiscardMarkOwedRecord(std::string externalId, const Uuid& discardId,
                                             std::chrono::system_clock::time_point discardedAt,
                                             std::int64_t attempts,
                                             std::chrono::system_clock::time_point notBefore,
                                             std::chrono::system_clock::time_point writtenAt,
                                             const PairingIdentity& owner)
    : externalId(std::move(externalId)),
      discardId(discardId),
      discardedAt(discardedAt),
      attempts(attempts),
      notBefore(notBefore),
      writtenAt(writtenAt),
      ownerUserId(owner.userId),
      orgId(owner.orgId) {}

}  // namespace ruzovired
