/*
 * Answers from meeting ids held in memory: authorize adds one and revoke takes it out. Each method
 * holds the mutex throughout, so calls from several threads do not overlap.
 */
#include "consent/doubles/InMemoryAuthorizationLedger.h"

namespace ruzovired {

bool InMemoryAuthorizationLedger::hasUsableAuthorization(const std::string& meetingExternalId) const {
    std::lock_guard lock(mutex_);
    return authorized_.contains(meetingExternalId);
}

void InMemoryAuthorizationLedger::authorize(const std::string& meetingExternalId) {
    std::lock_guard lock(mutex_);
    authorized_.insert(meetingExternalId);
}

void InMemoryAuthorizationLedger::revoke(const std::string& meetingExternalId) {
    std::lock_guard lock(mutex_);
    authorized_.erase(meetingExternalId);
}

}  // namespace ruzovired
