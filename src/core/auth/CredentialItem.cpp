/*
 * Maps credential items to their stored names and back. The reverse lookup walks
 * kAllCredentialItems through rawValue, so the names are written once, but an item left out of
 * that array would not be found. Changing a name here would cut the item off from values already
 * saved under the old one.
 */
#include "auth/CredentialItem.h"

namespace ruzovired {

std::string_view rawValue(CredentialItem item) {
    switch (item) {
        case CredentialItem::refreshToken:
            return "refresh_token";
        case CredentialItem::accessToken:
            return "access_token";
        case CredentialItem::deviceId:
            return "device_id";
        case CredentialItem::deviceSecret:
            return "device_secret";
        case CredentialItem::orgId:
            return "org_id";
        case CredentialItem::identityDisplayName:
            return "identity_display_name";
        case CredentialItem::identityEmail:
            return "identity_email";
        case CredentialItem::identityAvatarURL:
            return "identity_avatar_url";
        case CredentialItem::deviceRegisteredAt:
            return "device_registered_at";
        case CredentialItem::deviceLastSeenAt:
            return "device_last_seen_at";
    }
    // Reached only for a value outside the enumerators, such as one made by a cast.
    return {};
}

std::optional<CredentialItem> credentialItemFromRawValue(std::string_view raw) {
    for (CredentialItem item : kAllCredentialItems) {
        if (rawValue(item) == raw) {
            return item;
        }
    }
    return std::nullopt;
}

}  // namespace ruzovired
