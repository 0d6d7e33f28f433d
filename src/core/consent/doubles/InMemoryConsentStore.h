#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "consent/ConsentStoring.h"

namespace ruzovired {

// Test double: the answers in memory. Built from a list in which a later decision for the same
// meeting replaces an earlier one.
class InMemoryConsentStore final : public ConsentStoring {
  public:
    explicit InMemoryConsentStore(const std::vector<ConsentDecision>& decisions = {});

    std::optional<ConsentDecision> decision(const std::string& meetingExternalId) const override;
    void save(const ConsentDecision& decision) override;
    void forget(const std::string& meetingExternalId) override;
    void deleteAll() override;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, ConsentDecision> decisions_;
};

}  // namespace ruzovired
