#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace ruzovired {

// The ten keyring items that make this computer a paired device, plus cached account facts.
// Declaration order matters: it is the order in which a full wipe deletes them.
enum class CredentialItem {
    refreshToken,
    accessToken,
    deviceId,
    deviceSecret,
    orgId,
    identityDisplayName,
    identityEmail,
    identityAvatarURL,
    deviceRegisteredAt,
    deviceLastSeenAt,
};

inline constexpr std::array<CredentialItem, 10> kAllCredentialItems = {
    CredentialItem::refreshToken,
    CredentialItem::accessToken,
    CredentialItem::deviceId,
    CredentialItem::deviceSecret,
    CredentialItem::orgId,
    CredentialItem::identityDisplayName,
    CredentialItem::identityEmail,
    CredentialItem::identityAvatarURL,
    CredentialItem::deviceRegisteredAt,
    CredentialItem::deviceLastSeenAt,
};

// The items that together make the computer paired; the rest are cached facts about the account.
inline constexpr std::array<CredentialItem, 5> kPairingCredentialItems = {
    CredentialItem::refreshToken, CredentialItem::accessToken, CredentialItem::deviceId,
    CredentialItem::deviceSecret, CredentialItem::orgId,
};

// The keyring account name of the item ("refresh_token", ...).
std::string_view rawValue(CredentialItem item);

// The item whose account name is `raw`; nothing for any other text.
std::optional<CredentialItem> credentialItemFromRawValue(std::string_view raw);

}  // namespace ruzovired
