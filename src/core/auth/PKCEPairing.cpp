/*
 * Runs the client's side of an OAuth sign-in with PKCE, from the browser URL to the token pair.
 * begin() draws a verifier and a state, keeps them as the single pending attempt and returns an
 * authorize URL that carries only the verifier's hash. handleCallback() matches the returning URL
 * to that attempt, marks its state consumed and only then posts code and verifier to the token
 * endpoint. mutex_ guards the pending, consumed, abandoned and in-flight states but is not held
 * during the exchange, so an attempt can be abandoned meanwhile and its tokens dropped. Refused
 * callbacks come back as error values, whereas begin() throws.
 */
#include "auth/PKCEPairing.h"

#include <openssl/rand.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "auth/HTTPTransport.h"
#include "auth/TransportError.h"
#include "auth/URLRequest.h"
#include "auth/URLSessionTransport.h"
#include "configuration/AppEnvironment.h"
#include "support/Base64.h"
#include "support/JsonNesting.h"
#include "support/Sha256.h"
#include "support/Url.h"

namespace ruzovired {
namespace {

// Returns 0 to 15, or -1 for a character that is no hex digit, which lets the decoder tell an
// escape from a stray percent sign. For 'c' it gives 99 - 97 + 10 = 12.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Valid escapes are decoded; anything else stays as written.
std::string decodeQueryComponent(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a trailing "%4" is copied as it stands. "%2F"
        // gives 2 * 16 + 15 = 47, a slash. A plus sign is not turned into a space.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// Empty pieces are kept: "a&&b" gives "a", "" and "b". The pieces are views into the text, which
// must outlive them.
std::vector<std::string_view> splitOn(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// Without "=" the find gives npos and substr takes the whole item. The name is compared decoded,
// so "st%61te" counts as "state".
std::string itemName(std::string_view rawItem) {
    return decodeQueryComponent(rawItem.substr(0, rawItem.find('=')));
}

// An item without "=" has no value.
std::optional<std::string> itemValue(std::string_view rawItem) {
    auto equals = rawItem.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    return decodeQueryComponent(rawItem.substr(equals + 1));
}

std::vector<std::string_view> rawItems(std::string_view query) {
    // Splitting an empty query would give one empty item, and rebuilding the URL would then put a
    // stray "&" in front of the first added item.
    if (query.empty()) {
        return {};
    }
    return splitOn(query, '&');
}

// The first item of that name decides, even when it has no value: in "code&code=x" the code counts
// as absent.
std::optional<std::string> firstValue(std::string_view query, std::string_view name) {
    for (auto item : rawItems(query)) {
        if (itemName(item) == name) {
            return itemValue(item);
        }
    }
    return std::nullopt;
}

// No value gives the bare name, while an empty value gives the name followed by "=".
std::string encodedItem(std::string_view name, const std::optional<std::string>& value) {
    std::string item = percentEncode(name);
    if (value) {
        item += "=" + percentEncode(*value);
    }
    return item;
}

// A URL split at its query and fragment, so items can be added without touching the rest.
struct UrlPieces {
    std::string beforeQuery;
    std::string query;
    std::optional<std::string> fragment;

    explicit UrlPieces(std::string_view text) {
        // The fragment is cut off first, because a question mark after "#" belongs to the fragment
        // and must not start the query.
        if (auto hash = text.find('#'); hash != std::string_view::npos) {
            fragment = std::string(text.substr(hash + 1));
            text = text.substr(0, hash);
        }
        auto question = text.find('?');
        beforeQuery = std::string(text.substr(0, question));
        if (question != std::string_view::npos) {
            query = std::string(text.substr(question + 1));
        }
    }

    // Expects items that are already percent-encoded and puts the fragment back last, since
    // anything appended after it would not be part of the query.
    std::string joined(const std::vector<std::string>& items) const {
        std::string text = beforeQuery;
        for (std::size_t i = 0; i < items.size(); ++i) {
            text += (i == 0 ? "?" : "&") + items[i];
        }
        if (fragment) {
            text += "#" + *fragment;
        }
        return text;
    }
};

// Log lines get only this much of a state, enough to follow an attempt without writing out the
// value that a callback has to present.
std::string prefix8(std::string_view state) {
    return std::string(state.substr(0, 8));
}

std::optional<std::vector<std::uint8_t>> systemRandomBytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    // RAND_bytes returns 1 only on success; after any other result the buffer must not be used as
    // random data.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        return std::nullopt;
    }
    return bytes;
}

// Both tokens must be present as strings, otherwise there is no pair at all; a half-filled pair is
// never returned.
std::optional<PairingTokens> tokenPairIn(const std::string& body) {
    auto json = parseBoundedJson(body);
    if (!json.is_object()) {
        return std::nullopt;
    }
    auto access = json.find("access_token");
    auto refresh = json.find("refresh_token");
    if (access == json.end() || refresh == json.end() || !access->is_string() || !refresh->is_string()) {
        return std::nullopt;
    }
    return PairingTokens{access->get<std::string>(), refresh->get<std::string>()};
}

}  // namespace

// browserRedirectURI_ falls back to the member redirectURI_, not to the parameter, which has been
// moved from by then. That works only while redirectURI_ is declared before it in the class,
// because members are initialised in declaration order.
PKCEPairing::PKCEPairing(Url authorizeBaseURL, Url tokenURL, std::string anonKey, std::string redirectURI,
                         std::optional<std::string> browserRedirectURI, std::string provider,
                         std::shared_ptr<HTTPTransport> transport, Now now, RandomBytes randomBytes)
    : authorizeBaseURL_(std::move(authorizeBaseURL)),
      tokenURL_(std::move(tokenURL)),
      redirectURI_(std::move(redirectURI)),
      browserRedirectURI_(browserRedirectURI.value_or(redirectURI_)),
      anonKey_(std::move(anonKey)),
      provider_(std::move(provider)),
      transport_(transport ? std::move(transport) : std::make_shared<URLSessionTransport>()),
      now_(now ? std::move(now) : [] { return std::chrono::system_clock::now(); }),
      randomBytes_(randomBytes ? std::move(randomBytes) : systemRandomBytes) {}

std::shared_ptr<PKCEPairing> PKCEPairing::configured(const AppEnvironment& environment,
                                                     std::shared_ptr<HTTPTransport> transport) {
    // The browser is redirected to a page under the API base URL, but handleCallback() accepts
    // only the application's own redirect URI. The two differ here on purpose of the arguments
    // passed, so changing one does not change the other.
    return std::make_shared<PKCEPairing>(environment.supabaseAuthorizeURL(), environment.supabaseTokenURL(),
                                         environment.supabaseAnonKey(), std::string(applicationRedirectURI),
                                         joinURL(environment.apiBaseURL(), "ruzovired/callback").string(),
                                         std::string(applicationProvider), std::move(transport));
}

std::string PKCEPairing::base64URLEncode(std::span<const std::uint8_t> bytes) {
    return base64UrlEncode(bytes);
}

// Hashes the verifier's text, not the random bytes behind it, because the text is what the
// exchange later sends and the server hashes for its comparison.
std::string PKCEPairing::codeChallenge(std::string_view verifier) {
    auto digest = sha256(verifier);
    return base64URLEncode(digest);
}

// A failing generator must never yield a predictable verifier or state.
std::string PKCEPairing::randomToken() {
    auto bytes = randomBytes_(32);
    // A buffer of the wrong length counts as a failure too, so each token carries the full 32
    // bytes, or 256 bits.
    if (!bytes || bytes->size() != 32) {
        throw PairingCallbackError::randomUnavailable();
    }
    return base64URLEncode(*bytes);
}

// A new attempt replaces the pending one without recording it as abandoned, so a late callback of
// the old one ends as mismatchedState. Both tokens are drawn before the lock is taken; if the
// generator fails, the earlier attempt stays in place.
std::string PKCEPairing::begin(const std::vector<QueryItem>& extraQuery) {
    std::string verifier = randomToken();
    std::string challenge = codeChallenge(verifier);
    std::string state = randomToken();
    {
        std::lock_guard lock(mutex_);
        pending_ = PairingAttempt{state, verifier, challenge, now_()};
    }
    log_.notice("begin: pending set, state=" + prefix8(state));
    std::string redirect = callbackURI(browserRedirectURI_, state);
    return authorizeURL(redirect, challenge, extraQuery);
}

std::string PKCEPairing::authorizeURL(const std::string& redirect, const std::string& challenge,
                                      const std::vector<QueryItem>& extraQuery) const {
    UrlPieces pieces(authorizeBaseURL_.string());
    std::vector<std::string> items;
    // Items already in the configured URL are carried over undecoded, so their escaping is not
    // changed or doubled.
    for (auto item : rawItems(pieces.query)) {
        items.emplace_back(item);
    }
    items.push_back(encodedItem("provider", provider_));
    items.push_back(encodedItem("redirect_to", redirect));
    items.push_back(encodedItem("code_challenge_method", "S256"));
    items.push_back(encodedItem("code_challenge", challenge));
    items.push_back(encodedItem("apikey", anonKey_));
    for (const auto& extra : extraQuery) {
        items.push_back(encodedItem(extra.name, extra.value));
    }
    std::string url = pieces.joined(items);
    if (!Url::parse(url)) {
        throw PairingCallbackError::notConfigured();
    }
    return url;
}

std::string PKCEPairing::callbackURI(std::string_view base, std::string_view state) {
    if (!Url::parse(base)) {
        throw PairingCallbackError::notConfigured();
    }
    UrlPieces pieces(base);
    std::vector<std::string> items;
    for (auto item : rawItems(pieces.query)) {
        // An old state is dropped so that the new one is the only one, as firstValue() would
        // otherwise read the old. With state "abc", the query "x=1&state=old" becomes
        // "x=1&state=abc".
        if (itemName(item) != "state") {
            items.emplace_back(item);
        }
    }
    items.push_back(encodedItem("state", std::string(state)));
    std::string url = pieces.joined(items);
    if (!Url::parse(url)) {
        throw PairingCallbackError::notConfigured();
    }
    return url;
}

// Only the callback exactly as the application registered it, as written, may finish a pairing,
// followed by nothing but its query: another scheme, a user part, a port, a path or a fragment is a
// link that merely resembles ours, which a web page could hand over with a code of its choosing.
bool PKCEPairing::isRegisteredCallback(std::string_view url) const {
    if (!url.starts_with(redirectURI_)) {
        return false;
    }
    const std::string_view rest = url.substr(redirectURI_.size());
    // After the registered text, "?code=a&state=b" passes; "x?code=a" fails because the path goes
    // on, and "?code=a#f" fails for its fragment.
    return rest.empty() || (rest.front() == '?' && rest.find('#') == std::string_view::npos);
}

PKCEPairing::CallbackResult PKCEPairing::handleCallback(std::string_view url, std::stop_token stop) {
    auto parsed = Url::parse(url);
    if (!parsed || !isRegisteredCallback(url)) {
        return PairingCallbackError::wrongCallbackHost();
    }
    auto state = firstValue(parsed->query(), "state");
    auto code = firstValue(parsed->query(), "code");
    // Logs whether a code came, never the code itself.
    log_.notice("handleCallback: state=" + (state ? prefix8(*state) : std::string("nil")) +
                " hasCode=" + (code ? "true" : "false"));
    return validateAndExchange(state, code, stop);
}

// Copies everything the checks need under one lock, so they judge a single moment. Pruning comes
// first, so a consumed state past its lifetime is no longer reported as consumed.
PKCEPairing::Snapshot PKCEPairing::snapshot(const std::optional<std::string>& state) {
    std::lock_guard lock(mutex_);
    pruneConsumed(now_());
    Snapshot result{pending_, false, false};
    if (state) {
        result.alreadyConsumed = consumedStates_.contains(*state);
        result.abandoned = abandonedStates_.contains(*state);
    }
    return result;
}

PKCEPairing::CallbackResult PKCEPairing::validateAndExchange(const std::optional<std::string>& state,
                                                             const std::optional<std::string>& code,
                                                             std::stop_token stop) {
    Snapshot seen = snapshot(state);
    // Consumed and abandoned states are tested before the pending attempt, because they normally
    // have none left and would otherwise be reported as stale or mismatched.
    if (seen.alreadyConsumed) {
        return PairingCallbackError::alreadyConsumed();
    }
    if (seen.abandoned) {
        return PairingCallbackError::abandonedAttempt();
    }
    if (!state) {
        return PairingCallbackError::mismatchedState();
    }
    log_.notice("handleCallback: pending=" +
                (seen.pending ? prefix8(seen.pending->state) : std::string("NONE")) + " consumed=false");
    if (!seen.pending) {
        return PairingCallbackError::staleAttempt();
    }
    if (seen.pending->state != *state) {
        return PairingCallbackError::mismatchedState();
    }
    if (seen.pending->isExpired(now_())) {
        std::lock_guard lock(mutex_);
        // Drops the attempt only if it is still this one; another thread may have begun a new one
        // since the snapshot.
        dropPending(*state);
        return PairingCallbackError::attemptExpired();
    }
    // The attempt stays pending here, so a later callback with the same state and a code can still
    // finish it.
    if (!code || code->empty()) {
        return PairingCallbackError::missingCode();
    }
    // From here the state is spent even if the exchange fails, and another try needs a new
    // begin(). The verifier is read from the snapshot, since consuming clears the pending attempt.
    if (!consume(*state)) {
        return PairingCallbackError::alreadyConsumed();
    }
    CallbackResult result = exchange(*code, seen.pending->codeVerifier, stop);
    bool abandonedMeanwhile = false;
    {
        std::lock_guard lock(mutex_);
        inFlightStates_.erase(*state);
        // Looks again because abandonPendingAttempt() may have run during the exchange; tokens of
        // a pairing given up must not reach the caller.
        abandonedMeanwhile = abandonedStates_.contains(*state);
    }
    if (abandonedMeanwhile) {
        log_.notice("handleCallback: abandoned during the exchange, tokens discarded");
        return PairingCallbackError::abandonedAttempt();
    }
    return result;
}

PKCEPairing::CallbackResult PKCEPairing::exchange(const std::string& code, const std::string& verifier,
                                                  std::stop_token stop) {
    UrlPieces pieces(tokenURL_.string());
    std::vector<std::string> items;
    bool hasGrantType = false;
    for (auto item : rawItems(pieces.query)) {
        // A grant type already in the configured token URL is kept, and "pkce" is added only when
        // there is none.
        hasGrantType = hasGrantType || itemName(item) == "grant_type";
        items.emplace_back(item);
    }
    if (!hasGrantType) {
        items.push_back(encodedItem("grant_type", "pkce"));
    }
    URLRequest request;
    request.url = pieces.joined(items);
    if (!Url::parse(request.url)) {
        return PairingCallbackError::notConfigured();
    }
    request.method = "POST";
    request.timeoutInterval = 60;
    request.setHeader("Content-Type", "application/json");
    request.setHeader("apikey", anonKey_);
    request.setHeader("Authorization", "Bearer " + anonKey_);
    nlohmann::json body = {{"auth_code", code}, {"code_verifier", verifier}};
    // The decoded code may hold bytes that are not UTF-8, such as from "%FF". The default dump
    // would throw on them, outside the try block below; this mode writes a replacement character
    // instead.
    request.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    HTTPResponse response;
    try {
        response = transport_->send(request, stop);
    } catch (...) {
        // Stands for an exchange that ended without an HTTP status. Catching every exception also
        // lets validateAndExchange() go on to clear the in-flight mark.
        return PairingCallbackError::tokenExchangeFailed(-1);
    }
    if (response.status != 200) {
        return PairingCallbackError::tokenExchangeFailed(response.status);
    }
    if (auto tokens = tokenPairIn(response.body)) {
        return *tokens;
    }
    // The status was fine but the body held no usable token pair.
    return PairingCallbackError::tokenExchangeFailed(200);
}

// Takes no lock itself, so the caller must hold mutex_. The comparison keeps a newer attempt from
// being dropped in place of an older one.
void PKCEPairing::dropPending(const std::string& state) {
    if (pending_ && pending_->state == state) {
        pending_.reset();
    }
}

// Checked again under the same lock that marks it: two deliveries of one callback racing each other
// must not both exchange the code.
bool PKCEPairing::consume(const std::string& state) {
    std::lock_guard lock(mutex_);
    if (consumedStates_.contains(state)) {
        return false;
    }
    dropPending(state);
    consumedStates_[state] = now_();
    // Pruning on each consumption keeps the record from growing without end; the entry just added
    // has an age of about zero and stays.
    pruneConsumed(now_());
    inFlightStates_.insert(state);
    return true;
}

// The caller must hold mutex_. An entry exactly as old as the lifetime is still kept.
void PKCEPairing::pruneConsumed(std::chrono::system_clock::time_point now) {
    std::erase_if(consumedStates_,
                  [&](const auto& entry) { return now - entry.second > consumedStateLifetime; });
}

// The caller must hold mutex_. Abandoning a state again renews its time, and beyond the limit the
// oldest entry goes first.
void PKCEPairing::rememberAbandoned(const std::string& state) {
    abandonedStates_[state] = now_();
    while (abandonedStates_.size() > maxAbandonedStates) {
        auto earliest = std::min_element(abandonedStates_.begin(), abandonedStates_.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
        abandonedStates_.erase(earliest);
    }
}

// Leaves no trace of the attempt: its callback then ends as staleAttempt, and an exchange already
// running is not affected.
void PKCEPairing::forgetPendingAttempt() {
    std::lock_guard lock(mutex_);
    pending_.reset();
}

void PKCEPairing::abandonPendingAttempt() {
    std::lock_guard lock(mutex_);
    if (pending_) {
        rememberAbandoned(pending_->state);
    }
    // An exchange under way has already left pending_, so its state is marked here for the check
    // that follows the exchange. The in-flight entry itself is removed there, not here.
    for (const auto& state : inFlightStates_) {
        rememberAbandoned(state);
    }
    pending_.reset();
}

// Returns a copy, which does not follow later changes to the attempt.
std::optional<PairingAttempt> PKCEPairing::pendingAttempt() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

}  // namespace ruzovired
