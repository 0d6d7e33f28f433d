#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>

#include "auth/CredentialItem.h"
#include "auth/HTTPResponse.h"
#include "auth/PairingState.h"
#include "auth/PairingStateMachine.h"
#include "auth/RuzoviredRequest.h"
#include "auth/URLRequest.h"
#include "support/Url.h"

namespace ruzovired {

class ClientTooOldLatch;
class CredentialStore;
class HTTPTransport;
class MonotonicClock;
class RequestThrottle;
class Sleeper;
class TokenRefresher;

// The one client through which the core calls the workspace server: throttles, builds the request
// with every header the server expects, sends, retries transient failures with a randomised
// exponential back-off, refreshes a refused access token once, latches the client-too-old state and
// keeps its pairing state in step with what the server says. One call of send() ends within the
// client's call limit, its retries, back-offs and throttle waits after its first slot included: each
// exchange's deadline is what is left of it, and a time-out is sent again once at most. Safe to
// call from many threads at once; nothing is held locked across waiting or I/O.
class OrvikAPIClient {
  public:
    class ConfigurationError : public std::runtime_error {
      public:
        static ConfigurationError insecureBaseURL(std::string scheme);
        const std::string& scheme() const { return scheme_; }

      private:
        explicit ConfigurationError(std::string scheme);
        std::string scheme_;
    };

    // Returns a number in the closed range [lower, upper].
    using Jitter = std::function<double(double lower, double upper)>;

    // The longest one call of send() takes from its first throttle slot: three minutes, against the
    // twelve that six exchanges of a server trickling its answer would take. An exchange may idle
    // for a third of it and last for two thirds.
    static constexpr double defaultCallLimitSeconds = 180;
    // How often one call sends a timed-out exchange again; a refused connection or a 5xx answer is
    // retried for the whole transient budget.
    static constexpr int maxTimeoutRetries = 1;

    // Throws ConfigurationError unless the base URL is https, or http to a loopback host. Without a
    // throttle the client spaces its requests 5 s apart on its clock; without a sleeper it waits
    // for real; without a jitter it draws uniformly. `callLimitSeconds` must be positive.
    OrvikAPIClient(const Url& baseURL, std::shared_ptr<CredentialStore> store,
                   std::shared_ptr<HTTPTransport> transport, std::shared_ptr<TokenRefresher> refresher,
                   std::shared_ptr<RequestThrottle> throttle, std::shared_ptr<const MonotonicClock> clock,
                   PairingState state, int maxTransientRetries,
                   std::optional<std::string> protectionBypass = std::nullopt,
                   std::optional<std::string> clientBuild = std::nullopt,
                   std::shared_ptr<ClientTooOldLatch> tooOldLatch = nullptr,
                   std::shared_ptr<Sleeper> sleeper = nullptr, Jitter jitter = {},
                   double callLimitSeconds = defaultCallLimitSeconds);
    ~OrvikAPIClient();
    OrvikAPIClient(const OrvikAPIClient&) = delete;
    OrvikAPIClient& operator=(const OrvikAPIClient&) = delete;

    int maxTransientRetries() const { return maxTransientRetries_; }
    double callLimitSeconds() const { return callLimitSeconds_; }
    PairingState pairingState() const;

    // The finished request with the stored credentials of this moment. Throws APIError
    // (repairRequired when a credential is missing or empty, unavailable when the credential store
    // cannot be read, badRequest when the query cannot be encoded).
    URLRequest buildRequest(const RuzoviredRequest& request);

    // The response of the first 2xx answer. Throws APIError, or CancellationError when a stop is
    // requested during a throttle wait, a back-off or a transfer.
    HTTPResponse send(const RuzoviredRequest& request, std::stop_token stop = {});

    // Sets the state when the move is legal; throws PairingTransitionError otherwise. The only way
    // out of repairRequired.
    void setPairingState(PairingState state);

  private:
    // What one call of send() keeps between its attempts.
    struct Call {
        const RuzoviredRequest& request;
        std::stop_token stop;
        int limit;
        int failures = 0;
        int timeouts = 0;
        int attempts = 0;
        bool refreshed = false;
        int rotations = 0;
        double endsAt = 0;  // on the client's clock
    };

    // Returns when the request is to be sent again; throws when the call ends.
    void handleRefusal(const HTTPResponse& response, const URLRequest& sent, std::int64_t generation,
                       Call& call);
    void handleRefusedToken(const URLRequest& sent, std::int64_t generation, Call& call);
    void refreshAccessToken(std::int64_t generation, Call& call);
    // Counts one transient failure: beyond the budget throws unavailable with the prefix, the count
    // and the suffix; within it waits the back-off and a throttle slot.
    void countTransientFailure(Call& call, const std::string& prefix, const std::string& suffix = {});

    // Moves the state by the pairing rules; an illegal move is logged and thrown as APIError.
    void transition(PairingState to);
    void setStateDirectly(PairingState state);
    // The stored text when present and not empty. A store that cannot be read fails the request.
    std::optional<std::string> requiredCredential(CredentialItem item);
    [[noreturn]] void failMissingCredential();
    // Waits the back-off of the failure count; throws unavailable with the text when the wait would
    // outlast the call.
    void backOff(Call& call, const std::string& failure);
    double secondsLeft(const Call& call) const;
    [[noreturn]] void failOutOfTime(const std::string& failure) const;

    Url baseURL_;
    std::optional<std::string> protectionBypass_;
    std::shared_ptr<CredentialStore> store_;
    std::optional<std::string> clientBuild_;
    std::shared_ptr<ClientTooOldLatch> tooOldLatch_;
    std::shared_ptr<HTTPTransport> transport_;
    std::shared_ptr<RequestThrottle> throttle_;
    std::shared_ptr<TokenRefresher> refresher_;
    std::shared_ptr<const MonotonicClock> clock_;
    std::shared_ptr<Sleeper> sleeper_;
    Jitter jitter_;
    int maxTransientRetries_;
    double callLimitSeconds_;

    mutable std::mutex mutex_;
    PairingStateMachine machine_;
};

}  // namespace ruzovired
