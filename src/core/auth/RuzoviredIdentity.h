#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace ruzovired {

class CredentialStore;

// The signed-in user as the server describes them. Its printed forms never show the values.
struct RuzoviredIdentity {
    std::optional<std::string> displayName;
    std::optional<std::string> email;
    std::optional<std::string> avatarUrl;

    // Nothing unless the value is an object whose "displayName" and "email" are text, null or
    // absent; an "avatarUrl" of any other type reads as absent.
    static std::optional<RuzoviredIdentity> decode(const nlohmann::json& value);

    // The three stored items; nothing when all are absent. Never throws.
    static std::optional<RuzoviredIdentity> load(CredentialStore& store);
    // Stores each field that is present and not blank (unchanged, untrimmed) and deletes the item of
    // every other; the first store error stops the sequence and is thrown.
    void save(CredentialStore& store) const;
    // As save, with no identity deleting all three items; store errors stop it silently.
    static void persist(const std::optional<RuzoviredIdentity>& identity, CredentialStore& store);

    // "RuzoviredIdentity(displayName: <redacted>, email: nil, avatarUrl: nil)".
    std::string description() const;

    friend bool operator==(const RuzoviredIdentity&, const RuzoviredIdentity&) = default;
};

std::ostream& operator<<(std::ostream& out, const RuzoviredIdentity& identity);

}  // namespace ruzovired
