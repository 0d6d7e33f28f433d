#pragma once

#include "auth/SecretServiceCalls.h"

namespace ruzovired {

// The Secret Service on the session bus through libsecret (gnome-keyring, KWallet's bridge, ...).
// Items carry the schema "ai.brenvale.ruzovired" with the string attributes "service" and
// "account". Safe to call from any thread: each call runs synchronously on the caller's.
class LibsecretCalls final : public SecretServiceCalls {
  public:
    void store(const std::string& service, const std::string& account, const std::string& label,
               std::string_view secret) override;
    std::vector<FoundItem> search(const std::string& service, const std::string& account) override;
    void clear(const std::string& service, const std::string& account) override;
};

}  // namespace ruzovired
