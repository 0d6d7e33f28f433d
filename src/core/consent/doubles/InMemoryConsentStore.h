#pragma once

#include <atomic>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "consent/ConsentStoring.h"

namespace ruzovired {

// Test double: the answers in memory. Built from a list in which a later decision for the same
// meeting replaces an earlier one. While `refuseWrites` is set, save and forget throw and change
// nothing.
class InMemoryConsentStore final : public ConsentStoring {
  public:
    explicit InMemoryConsentStore(const std::vector<ConsentDecision>& decisions = {});

    std::optional<ConsentDecision> decision(const std::string& meetingExternalId) const override;
    void save(const ConsentDecision& decision) override;
    void forget(const std::string& meetingExternalId) override;
    void deleteAll() override;

    std::atomic<bool> refuseWrites = false;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, ConsentDecision> decisions_;
};

}  // namespace ruzovired
