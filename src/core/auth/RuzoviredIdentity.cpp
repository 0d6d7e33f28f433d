/*
 * Moves the signed-in user's identity between the server's JSON, the credential store and a
 * printable form. decode() reads the JSON with a strict rule for name and email and a lenient one
 * for the avatar; save() and load() map the three fields to three separate store items, so a
 * failed save can leave some fields new and others old.
 */
#include "auth/RuzoviredIdentity.h"

#include <nlohmann/json.hpp>

#include <ostream>

#include "auth/CredentialStore.h"
#include "support/Text.h"

namespace ruzovired {
namespace {

// What a member of the wrong type does: fail the whole decode, or count as absent.
enum class Strictness { failOnWrongType, absentOnWrongType };

// False when the member has a type the rule refuses.
bool readMember(const nlohmann::json& object, const char* key, Strictness strictness,
                std::optional<std::string>& out) {
    // Absent and null both succeed and leave `out` untouched, so the field stays empty. A number
    // under absentOnWrongType does the same; under failOnWrongType it returns false.
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return true;
    }
    if (found->is_string()) {
        out = found->get<std::string>();
        return true;
    }
    return strictness == Strictness::absentOnWrongType;
}

// Deleting on an absent or blank value keeps an older value from outliving a save that no longer
// has one.
void write(CredentialStore& store, CredentialItem item, const std::optional<std::string>& value) {
    if (value && !trimWhitespace(*value).empty()) {
        store.save(item, *value);
    } else {
        store.deleteItem(item);
    }
}

// Shows only whether a value is present, so logs can tell the two apart without revealing it.
const char* marker(const std::optional<std::string>& value) {
    return value ? "<redacted>" : "nil";
}

}  // namespace

std::optional<RuzoviredIdentity> RuzoviredIdentity::decode(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    RuzoviredIdentity identity;
    if (!readMember(value, "displayName", Strictness::failOnWrongType, identity.displayName) ||
        !readMember(value, "email", Strictness::failOnWrongType, identity.email)) {
        return std::nullopt;
    }
    // The result can be ignored because the lenient rule returns true for every type.
    readMember(value, "avatarUrl", Strictness::absentOnWrongType, identity.avatarUrl);
    return identity;
}

std::optional<RuzoviredIdentity> RuzoviredIdentity::load(CredentialStore& store) {
    // The values fill the fields by position, so their order must match the declaration order in
    // the struct.
    RuzoviredIdentity identity{loadQuietly(store, CredentialItem::identityDisplayName),
                               loadQuietly(store, CredentialItem::identityEmail),
                               loadQuietly(store, CredentialItem::identityAvatarURL)};
    if (!identity.displayName && !identity.email && !identity.avatarUrl) {
        return std::nullopt;
    }
    return identity;
}

void RuzoviredIdentity::save(CredentialStore& store) const {
    write(store, CredentialItem::identityDisplayName, displayName);
    write(store, CredentialItem::identityEmail, email);
    write(store, CredentialItem::identityAvatarURL, avatarUrl);
}

void RuzoviredIdentity::persist(const std::optional<RuzoviredIdentity>& identity, CredentialStore& store) {
    try {
        // An empty identity has no field set, so saving it deletes all three items.
        identity.value_or(RuzoviredIdentity{}).save(store);
    } catch (const std::exception&) {
        // The identity is a cached fact; the next status refresh writes it again.
    }
}

std::string RuzoviredIdentity::description() const {
    return std::string("RuzoviredIdentity(displayName: ") + marker(displayName) +
           ", email: " + marker(email) + ", avatarUrl: " + marker(avatarUrl) + ")";
}

std::ostream& operator<<(std::ostream& out, const RuzoviredIdentity& identity) {
    return out << identity.description();
}

}  // namespace ruzovired
