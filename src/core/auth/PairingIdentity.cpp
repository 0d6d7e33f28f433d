/*
 * Reads the account out of the credential store and the access token, and compares two accounts.
 * Both token readers go through claims(), which splits the token on dots, rewrites the middle
 * piece as standard base64, decodes it and parses the JSON, giving nothing as soon as a step
 * fails. current() joins the token's user with the stored org id, and match() sets that snapshot
 * against another.
 */
#include "auth/PairingIdentity.h"

#include <nlohmann/json.hpp>

#include <vector>

#include "auth/CredentialStore.h"
#include "support/Base64.h"
#include "support/ByteViews.h"
#include "support/JsonNesting.h"

namespace ruzovired {
namespace {

// Empty pieces are kept: "a..b" gives three with an empty middle one, and text without a dot gives
// one. The views point into the token's text and must not outlive it.
std::vector<std::string_view> splitOnDots(std::string_view token) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t dot = token.find('.'); dot != std::string_view::npos; dot = token.find('.', start)) {
        pieces.push_back(token.substr(start, dot - start));
        start = dot + 1;
    }
    pieces.push_back(token.substr(start));
    return pieces;
}

// The payload piece in the standard alphabet, padded; nothing when no padding can make it whole.
std::optional<std::string> standardBase64(std::string_view piece) {
    std::string text(piece);
    for (char& c : text) {
        if (c == '-')
            c = '+';
        if (c == '_')
            c = '/';
    }
    // Four base64 characters carry three bytes, so a single leftover character holds 6 bits, less
    // than a byte. Two leftovers get "==" and three get "=".
    if (text.size() % 4 == 1) {
        return std::nullopt;
    }
    while (text.size() % 4 != 0) {
        text.push_back('=');
    }
    return text;
}

std::optional<nlohmann::json> claims(std::string_view token) {
    auto pieces = splitOnDots(token);
    if (pieces.size() != 3) {
        return std::nullopt;
    }
    auto text = standardBase64(pieces[1]);
    if (!text) {
        return std::nullopt;
    }
    auto bytes = base64Decode(*text);
    if (!bytes) {
        return std::nullopt;
    }
    auto json = parseBoundedJson(asText(*bytes));
    if (!json.is_object()) {
        return std::nullopt;
    }
    return json;
}

}  // namespace

PairingIdentity PairingIdentity::current(CredentialStore& store) {
    PairingIdentity identity;
    if (auto token = loadQuietly(store, CredentialItem::accessToken)) {
        identity.userId = userIdFromAccessToken(*token);
    }
    // An empty org id is left absent, so match() treats it as not known instead of as a workspace
    // that differs from others.
    if (auto org = loadQuietly(store, CredentialItem::orgId); org && !org->empty()) {
        identity.orgId = std::move(org);
    }
    return identity;
}

std::optional<std::string> PairingIdentity::userIdFromAccessToken(std::string_view accessToken) {
    auto json = claims(accessToken);
    if (!json) {
        return std::nullopt;
    }
    auto sub = json->find("sub");
    if (sub == json->end() || !sub->is_string() || sub->get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    return sub->get<std::string>();
}

std::optional<std::chrono::system_clock::time_point> PairingIdentity::expiryFromAccessToken(
    std::string_view accessToken) {
    auto json = claims(accessToken);
    if (!json) {
        return std::nullopt;
    }
    auto exp = json->find("exp");
    if (exp == json->end() || !exp->is_number()) {
        return std::nullopt;
    }
    std::chrono::duration<double> seconds(exp->get<double>());
    // Beyond what the clock can represent the conversion would overflow; such a claim is no expiry.
    using Limit = std::chrono::duration<double>;
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too.
    if (!(seconds > Limit(std::chrono::system_clock::duration::min()) &&
          seconds < Limit(std::chrono::system_clock::duration::max()))) {
        return std::nullopt;
    }
    // Counted from the Unix epoch, as the claim is: 1700000000.5 becomes the instant half a second
    // after 1700000000.
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(seconds));
}

PairingIdentity::OwnerMatch PairingIdentity::match(const PairingIdentity& owner) const {
    if (userId && owner.userId && *userId != *owner.userId) {
        return OwnerMatch::other;
    }
    if (orgId && owner.orgId && *orgId != *owner.orgId) {
        return OwnerMatch::other;
    }
    // No difference was found, but one absent field is enough to leave the question open. Two
    // wholly empty identities give unknown here, although operator== calls them equal.
    if (!userId || !owner.userId || !orgId || !owner.orgId) {
        return OwnerMatch::unknown;
    }
    return OwnerMatch::same;
}

}  // namespace ruzovired
