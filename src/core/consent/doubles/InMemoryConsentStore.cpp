/*
 * Keeps consent decisions in a map keyed by meeting id, with one mutex guarding access after
 * construction. Writes through save and forget check refuseWrites before taking the lock, while
 * reads and deleteAll ignore it.
 */
#include "consent/doubles/InMemoryConsentStore.h"

#include <stdexcept>

namespace ruzovired {

InMemoryConsentStore::InMemoryConsentStore(const std::vector<ConsentDecision>& decisions) {
    for (const auto& decision : decisions) {
        decisions_.insert_or_assign(decision.meetingExternalId, decision);
    }
}

// Returns a copy, so the caller's decision stays valid after the lock is released and the entry is
// replaced or erased.
std::optional<ConsentDecision> InMemoryConsentStore::decision(const std::string& meetingExternalId) const {
    std::lock_guard guard(mutex_);
    auto found = decisions_.find(meetingExternalId);
    return found == decisions_.end() ? std::nullopt : std::optional(found->second);
}

void InMemoryConsentStore::save(const ConsentDecision& decision) {
    if (refuseWrites)
        throw std::runtime_error("consent answers refused for the test");
    std::lock_guard guard(mutex_);
    decisions_.insert_or_assign(decision.meetingExternalId, decision);
}

void InMemoryConsentStore::forget(const std::string& meetingExternalId) {
    if (refuseWrites)
        throw std::runtime_error("consent answers refused for the test");
    std::lock_guard guard(mutex_);
    decisions_.erase(meetingExternalId);
}

void InMemoryConsentStore::deleteAll() {
    std::lock_guard guard(mutex_);
    decisions_.clear();
}

}  // namespace ruzovired
