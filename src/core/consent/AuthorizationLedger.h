#pragma once

#include <string>

namespace ruzovired {

// Whether a meeting holds a usable recording authorization: one stored for it that is neither
// superseded nor older than the meeting's revocation. The authorization store implements it.
class AuthorizationLedger {
  public:
    virtual ~AuthorizationLedger() = default;
    virtual bool hasUsableAuthorization(const std::string& meetingExternalId) const = 0;
};

}  // namespace ruzovired
