/*
 * Answers a PKCE sign-in in two steps that share codes_: authorize files a random code with its
 * challenge and sends the browser back with it, and token trades it once, through exchangeCode,
 * for the pair tokenPair makes. A refresh grant skips the codes and goes straight to tokenPair.
 * Access tokens carry their own subject and expiry, so isAccessTokenOf judges one without any
 * stored state. The mutex guards codes_ alone.
 */
#include "servers/dev/DevAuthProvider.h"

#include <openssl/rand.h>

#include <httplib.h>
#include <stdexcept>
#include <utility>

#include "support/Base64.h"
#include "support/Sha256.h"
#include "support/Url.h"

namespace ruzovired::testing {
namespace {

constexpr std::string_view refreshTokenPrefix = "dev-refresh.";

// Gives 32 random bytes as URL-safe text, for codes and refresh tokens alike; throws when OpenSSL
// has no randomness, so no token is made from unset bytes.
std::string randomAuthToken() {
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        throw std::runtime_error("no random bytes for a token");
    }
    return base64UrlEncode(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

httplib::Params queryItemsOf(const RecordedRequest& request) {
    httplib::Params items;
    httplib::detail::parse_query_text(request.query(), items);
    return items;
}

std::string itemOf(const httplib::Params& items, const std::string& name) {
    const auto found = items.find(name);
    return found == items.end() ? std::string() : found->second;
}

LoopbackAnswer authError(int status, const std::string& error, const std::string& description) {
    return LoopbackAnswer::json(status,
                                nlohmann::json{{"error", error}, {"error_description", description}}.dump());
}

// Builds "header.claims." with nothing after the second dot, as "alg" "none" has no signature.
// Times are whole seconds since the epoch: issued at 1000, the token has "exp" 4600.
std::string accessTokenFor(const DevScenario::User& user) {
    const auto now = std::chrono::system_clock::now();
    const auto seconds = [](auto instant) {
        return std::chrono::duration_cast<std::chrono::seconds>(instant.time_since_epoch()).count();
    };
    const nlohmann::json header{{"alg", "none"}, {"typ", "JWT"}};
    const nlohmann::json claims{
        {"sub", user.id},          {"email", user.email},
        {"role", "authenticated"}, {"aud", "authenticated"},
        {"iat", seconds(now)},     {"exp", seconds(now + DevAuthProvider::accessTokenLifetime)}};
    return base64UrlEncode(header.dump()) + "." + base64UrlEncode(claims.dump()) + ".";
}

}  // namespace

DevAuthProvider::DevAuthProvider(DevScenario::User user, std::string callbackPage,
                                 std::shared_ptr<DevIssuedSecrets> secrets)
    : user_(std::move(user)), callbackPage_(std::move(callbackPage)), secrets_(std::move(secrets)) {}

LoopbackAnswer DevAuthProvider::answer(const RecordedRequest& request) {
    if (request.method == "GET" && request.path() == "/auth/v1/authorize") {
        return authorize(request);
    }
    if (request.method == "POST" && request.path() == "/auth/v1/token") {
        return token(request);
    }
    return LoopbackAnswer::json(404, R"({"error":"not_found"})");
}

LoopbackAnswer DevAuthProvider::authorize(const RecordedRequest& request) {
    const auto items = queryItemsOf(request);
    const std::string redirect = itemOf(items, "redirect_to");
    if (itemOf(items, "apikey").empty()) {
        return authError(401, "invalid_request", "no apikey");
    }
    if (itemOf(items, "code_challenge_method") != "S256" || itemOf(items, "code_challenge").empty()) {
        return authError(400, "invalid_request", "PKCE with S256 is required");
    }
    // Only the workspace server's own page may receive a code, as a real provider's allow-list has it.
    if (redirect.substr(0, redirect.find('?')) != callbackPage_) {
        return authError(400, "invalid_request", "redirect_to is not allowed");
    }
    const std::string code = randomAuthToken();
    {
        const auto now = std::chrono::system_clock::now();
        std::lock_guard lock(mutex_);
        // Codes that were never redeemed would otherwise stay in the map; each new sign-in clears
        // the expired ones.
        std::erase_if(codes_, [now](const auto& entry) { return entry.second.expiresAt < now; });
        codes_[code] = {itemOf(items, "code_challenge"), now + codeLifetime};
    }
    // A redirect that already has a query gets the code as one more item: "page?state=1" becomes
    // "page?state=1&code=...", while "page" becomes "page?code=...".
    const char separator = redirect.find('?') == std::string::npos ? '?' : '&';
    return LoopbackAnswer::withStatus(302).withHeader("Location",
                                                      redirect + separator + "code=" + percentEncode(code));
}

LoopbackAnswer DevAuthProvider::token(const RecordedRequest& request) {
    const auto grant = itemOf(queryItemsOf(request), "grant_type");
    // With exceptions off, a malformed body parses to a discarded value, which is no object and
    // gets the 400 below.
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object()) {
        return authError(400, "invalid_request", "the body is no JSON object");
    }
    // Missing and non-text members read as empty, which for a code or a refresh token ends in
    // "invalid_grant".
    const auto text = [&body](const char* key) {
        const auto found = body.find(key);
        return found != body.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    if (grant == "pkce") {
        return exchangeCode(text("auth_code"), text("code_verifier"));
    }
    if (grant == "refresh_token") {
        // Only the prefix at position 0 is compared, as no refresh token is stored; this is what
        // lets one from an earlier run still work.
        if (text("refresh_token").rfind(refreshTokenPrefix, 0) != 0) {
            return authError(400, "invalid_grant", "unknown refresh token");
        }
        return tokenPair();
    }
    return authError(400, "unsupported_grant_type", "grant_type must be pkce or refresh_token");
}

LoopbackAnswer DevAuthProvider::exchangeCode(const std::string& code, const std::string& verifier) {
    IssuedCode issued;
    {
        std::lock_guard lock(mutex_);
        const auto found = codes_.find(code);
        if (found == codes_.end()) {
            return authError(400, "invalid_grant", "unknown or used code");
        }
        issued = found->second;
        // The code goes before the expiry and verifier checks, so a failed attempt uses it up too,
        // and two requests at once cannot both redeem it.
        codes_.erase(found);
    }
    if (std::chrono::system_clock::now() > issued.expiresAt) {
        return authError(400, "invalid_grant", "the code expired");
    }
    // The challenge is the base64url form of the verifier's SHA-256, so only the client that made
    // the challenge can supply the matching verifier.
    if (base64UrlEncode(sha256(verifier)) != issued.challenge) {
        return authError(400, "invalid_grant", "the verifier does not match the challenge");
    }
    return tokenPair();
}

LoopbackAnswer DevAuthProvider::tokenPair() const {
    const std::string accessToken = accessTokenFor(user_);
    const std::string refreshToken = std::string(refreshTokenPrefix) + randomAuthToken();
    // Both tokens are noted before the answer is built, so the note is tried before a client can
    // hold them.
    if (secrets_) {
        secrets_->note("access-token", accessToken);
        secrets_->note("refresh-token", refreshToken);
    }
    return LoopbackAnswer::json(200, nlohmann::json{{"access_token", accessToken},
                                                    {"token_type", "bearer"},
                                                    {"expires_in", accessTokenLifetime.count()},
                                                    {"refresh_token", refreshToken},
                                                    {"user", {{"id", user_.id}, {"email", user_.email}}}}
                                         .dump());
}

bool DevAuthProvider::isAccessTokenOf(std::string_view token, const DevScenario::User& user) {
    const auto first = token.find('.');
    // The second search starts after the first dot; when there is none it starts at npos and finds
    // nothing. In "aa.bb." the dots are at 2 and 5, so the claims are the 2 characters from 3.
    const auto second = token.find('.', first == std::string_view::npos ? first : first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) {
        return false;
    }
    const auto claims = base64UrlDecode(token.substr(first + 1, second - first - 1));
    if (!claims) {
        return false;
    }
    const auto json = nlohmann::json::parse(claims->begin(), claims->end(), nullptr, false);
    if (!json.is_object() || json.value("sub", std::string()) != user.id) {
        return false;
    }
    const auto expiry = json.find("exp");
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    // A token without a numeric "exp" is refused, and so is one in the very second it expires:
    // "exp" 4600 passes at 4599 and fails at 4600.
    return expiry != json.end() && expiry->is_number() &&
           expiry->get<double>() > static_cast<double>(now.count());
}

}  // namespace ruzovired::testing
