#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace ruzovired {

class CredentialStore;

// The account a piece of owed work belongs to: the signed-in user (the access token's subject) and
// the workspace (the stored org id). A snapshot, freely copied between threads. The token's claims
// are read without verifying its signature: they serve only owner matching and refresh timing.
struct PairingIdentity {
    enum class OwnerMatch { same, other, unknown };

    std::optional<std::string> userId;
    std::optional<std::string> orgId;

    // Both fields absent.
    static PairingIdentity unknown() { return {}; }
    // What is stored now; every unreadable or malformed piece gives an absent field. Never throws.
    static PairingIdentity current(CredentialStore& store);
    // The token's non-empty "sub" claim.
    static std::optional<std::string> userIdFromAccessToken(std::string_view accessToken);
    // The token's numeric "exp" claim as an instant, fraction included.
    static std::optional<std::chrono::system_clock::time_point> expiryFromAccessToken(
        std::string_view accessToken);

    // Whether this (current) identity is the same account as the owner stamped on some work. A
    // differing user or workspace wins over a missing field.
    OwnerMatch match(const PairingIdentity& owner) const;

    friend bool operator==(const PairingIdentity&, const PairingIdentity&) = default;
};

}  // namespace ruzovired
