#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "auth/PairingAttempt.h"
#include "auth/PairingCallbackError.h"
#include "auth/PairingTokens.h"
#include "support/SystemLog.h"
#include "support/Url.h"

namespace ruzovired {

class AppEnvironment;
class HTTPTransport;

// Browser sign-in: an OAuth authorization-code grant with PKCE (S256) against the auth provider.
// begin() starts an attempt and gives the authorize URL to open; handleCallback() checks the
// "orvik://auth-callback" URL that comes back against the attempt and exchanges its code for the
// token pair. Stores nothing in the keyring; safe to call from any thread. Logs at most the first 8
// characters of a state, never a code, verifier or token.
class PKCEPairing {
  public:
    struct QueryItem {
        std::string name;
        std::optional<std::string> value;
    };
    using Now = std::function<std::chrono::system_clock::time_point()>;
    // `count` secure random bytes, or nothing when the generator failed.
    using RandomBytes = std::function<std::optional<std::vector<std::uint8_t>>(std::size_t count)>;
    using CallbackResult = std::variant<PairingTokens, PairingCallbackError>;

    // Without a browser redirect the provider sends the browser to `redirectURI`. Without a
    // transport, clock or random source the production ones are used.
    PKCEPairing(Url authorizeBaseURL, Url tokenURL, std::string anonKey, std::string redirectURI,
                std::optional<std::string> browserRedirectURI, std::string provider,
                std::shared_ptr<HTTPTransport> transport = nullptr, Now now = {},
                RandomBytes randomBytes = {});

    static constexpr std::string_view applicationRedirectURI = "orvik://auth-callback";
    static constexpr std::string_view applicationProvider = "google";

    // The application's sign-in: the provider's authorize and token endpoints of the configuration,
    // its anonymous key, "orvik://auth-callback", the browser sent on to the server's
    // "ruzovired/callback" page and the "google" provider.
    static std::shared_ptr<PKCEPairing> configured(const AppEnvironment& environment,
                                                   std::shared_ptr<HTTPTransport> transport = nullptr);

    // Starts a new attempt (replacing a pending one) and returns the authorize URL to open. Throws
    // PairingCallbackError: randomUnavailable (no attempt is stored) or notConfigured.
    std::string begin(const std::vector<QueryItem>& extraQuery = {});

    // A URL that is not the redirect URI as written, optionally followed by a query (no user part,
    // port, path or fragment), is wrongCallbackHost and leaves the attempt pending. Never throws: every
    // problem is a PairingCallbackError in the result.
    CallbackResult handleCallback(std::string_view url, std::stop_token stop = {});

    void forgetPendingAttempt();
    // Remembers the pending attempt and every running exchange as abandoned: their tokens are
    // discarded when they come back.
    void abandonPendingAttempt();

    // The pending attempt, for inspection.
    std::optional<PairingAttempt> pendingAttempt() const;

    static std::string codeChallenge(std::string_view verifier);
    static std::string base64URLEncode(std::span<const std::uint8_t> bytes);
    // The redirect text with its "state" items replaced by one "state" item at the end. Throws
    // PairingCallbackError::notConfigured when the text is no URL.
    static std::string callbackURI(std::string_view base, std::string_view state);

    static constexpr std::chrono::seconds consumedStateLifetime{300};
    static constexpr std::size_t maxAbandonedStates = 16;

  private:
    struct Snapshot {
        std::optional<PairingAttempt> pending;
        bool alreadyConsumed = false;
        bool abandoned = false;
    };

    bool isRegisteredCallback(std::string_view url) const;
    std::string randomToken();
    std::string authorizeURL(const std::string& redirect, const std::string& challenge,
                             const std::vector<QueryItem>& extraQuery) const;
    CallbackResult validateAndExchange(const std::optional<std::string>& state,
                                       const std::optional<std::string>& code, std::stop_token stop);
    CallbackResult exchange(const std::string& code, const std::string& verifier, std::stop_token stop);
    Snapshot snapshot(const std::optional<std::string>& state);
    void dropPending(const std::string& state);
    bool consume(const std::string& state);
    void pruneConsumed(std::chrono::system_clock::time_point now);
    void rememberAbandoned(const std::string& state);

    Url authorizeBaseURL_;
    Url tokenURL_;
    std::string redirectURI_;
    std::string browserRedirectURI_;
    std::string anonKey_;
    std::string provider_;
    std::shared_ptr<HTTPTransport> transport_;
    Now now_;
    RandomBytes randomBytes_;
    SystemLog log_{"pkce"};

    mutable std::mutex mutex_;
    std::optional<PairingAttempt> pending_;
    std::map<std::string, std::chrono::system_clock::time_point> consumedStates_;
    std::map<std::string, std::chrono::system_clock::time_point> abandonedStates_;
    std::set<std::string> inFlightStates_;
};

}  // namespace ruzovired
