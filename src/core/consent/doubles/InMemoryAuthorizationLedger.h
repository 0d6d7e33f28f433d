#pragma once

#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "consent/AuthorizationLedger.h"

namespace ruzovired {

// Test double: a set of meeting ids that hold a usable authorization.
class InMemoryAuthorizationLedger final : public AuthorizationLedger {
  public:
    InMemoryAuthorizationLedger() = default;
    explicit InMemoryAuthorizationLedger(std::set<std::string> authorized)
        : authorized_(std::move(authorized)) {}

    bool hasUsableAuthorization(const std::string& meetingExternalId) const override;

    void authorize(const std::string& meetingExternalId);
    void revoke(const std::string& meetingExternalId);

  private:
    mutable std::mutex mutex_;
    std::set<std::string> authorized_;
};

}  // namespace ruzovired
