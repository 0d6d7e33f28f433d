/*
 * Sends authenticated requests and decides after each answer whether to return it, retry, refresh
 * the access token or give up. send() waits for the throttle, then loops: it builds the request
 * from the stored credentials, sends it and hands any status outside 2xx to handleRefusal. The
 * handlers either throw, which ends the call, or return, which makes the loop send again. A Call
 * carries the counters and the end time through all attempts. The pairing state is shared between
 * calls and guarded by mutex_, which is not held during network, store or throttle work.
 */
#include "auth/OrvikAPIClient.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "auth/APIError.h"
#include "auth/ClientBuild.h"
#include "auth/ClientTooOld.h"
#include "auth/ClientTooOldLatch.h"
#include "auth/CredentialStore.h"
#include "auth/DeploymentProtection.h"
#include "auth/HTTPTransport.h"
#include "auth/RefreshError.h"
#include "auth/RequestThrottle.h"
#include "auth/TokenRefresher.h"
#include "auth/TransportError.h"
#include "auth/Utf8.h"
#include "configuration/AppEnvironment.h"
#include "consent/ConsentCodes.h"
#include "consent/ConsentRejection.h"
#include "support/CancellationError.h"
#include "support/MonotonicClock.h"
#include "support/SystemLog.h"
#include "support/SystemSleeper.h"
#include "support/UniformJitter.h"
#include "support/Url.h"

namespace ruzovired {

namespace {

constexpr double kDefaultThrottleInterval = 5;
constexpr double kMaximumBackOff = 60;
// An exchange may idle for a third of the call's limit, and its whole exchange lasts twice that.
constexpr double kIdleShareOfCall = 1.0 / 3;

const SystemLog& apiLog() {
    static const SystemLog log("api");
    return log;
}

// Touches only A to Z, so the result does not depend on the process locale as std::tolower would.
std::string asciiLowercase(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return lowered;
}

// Names ascending; names and values encoded down to the unreserved characters.
std::string encodeQuery(const RuzoviredRequest::Query& query) {
    std::string encoded;
    for (const auto& [name, value] : query) {
        // Checked before encoding, so text that is not UTF-8 fails the call as a bad request
        // instead of being sent.
        if (!isValidUtf8(name) || !isValidUtf8(value)) {
            throw APIError::badRequest("query encoding failed");
        }
        if (!encoded.empty()) {
            encoded += '&';
        }
        encoded += percentEncode(name) + "=" + percentEncode(value);
    }
    return encoded;
}

// The status, the server's error code and its Retry-After, for every refusal passed to the caller.
APIError refusal(const HTTPResponse& response) {
    // Kept in a local because the string_view passed below points into it.
    const auto retryAfter = response.header("Retry-After");
    return APIError::rejected(response.status, response.errorMessage(),
                              ConsentRejection::retryAfterSeconds(
                                  retryAfter ? std::optional<std::string_view>(*retryAfter) : std::nullopt));
}

bool isSelfExplaining(const std::optional<std::string>& code) {
    return code && ConsentCodes::selfExplaining().contains(*code);
}

}  // namespace

OrvikAPIClient::ConfigurationError::ConfigurationError(std::string scheme)
    : std::runtime_error("ruzovired base URL uses scheme " + scheme + "; https is required"),
      scheme_(std::move(scheme)) {}

OrvikAPIClient::ConfigurationError OrvikAPIClient::ConfigurationError::insecureBaseURL(std::string scheme) {
    return ConfigurationError(std::move(scheme));
}

OrvikAPIClient::OrvikAPIClient(const Url& baseURL, std::shared_ptr<CredentialStore> store,
                               std::shared_ptr<HTTPTransport> transport,
                               std::shared_ptr<TokenRefresher> refresher,
                               std::shared_ptr<RequestThrottle> throttle,
                               std::shared_ptr<const MonotonicClock> clock, PairingState state,
                               int maxTransientRetries, std::optional<std::string> protectionBypass,
                               std::optional<std::string> clientBuild,
                               std::shared_ptr<ClientTooOldLatch> tooOldLatch,
                               std::shared_ptr<Sleeper> sleeper, Jitter jitter, double callLimitSeconds)
    : baseURL_(baseURL),
      protectionBypass_(std::move(protectionBypass)),
      store_(std::move(store)),
      clientBuild_(std::move(clientBuild)),
      tooOldLatch_(std::move(tooOldLatch)),
      transport_(std::move(transport)),
      throttle_(std::move(throttle)),
      refresher_(std::move(refresher)),
      clock_(std::move(clock)),
      sleeper_(sleeper ? std::move(sleeper) : std::make_shared<SystemSleeper>()),
      jitter_(jitter ? std::move(jitter) : Jitter(uniformJitter)),
      maxTransientRetries_(maxTransientRetries),
      callLimitSeconds_(callLimitSeconds),
      machine_(state) {
    // The checks read the members because the parameters have been moved from by now. The
    // throttle, sleeper and jitter have defaults, and the latch may be null.
    if (!store_ || !transport_ || !refresher_ || !clock_) {
        throw std::invalid_argument("OrvikAPIClient needs a store, a transport, a refresher and a clock");
    }
    // Written as a negated comparison so that NaN is refused along with zero and negative limits;
    // isfinite then refuses infinity.
    if (!(callLimitSeconds_ > 0) || !std::isfinite(callLimitSeconds_)) {
        throw std::invalid_argument("OrvikAPIClient needs a positive call limit");
    }
    const std::string scheme = asciiLowercase(baseURL.scheme());
    // Requests carry the bearer token and the device secret, so plain http is accepted for a
    // loopback host only.
    const bool secure = scheme == "https" || (scheme == "http" && isLoopbackHost(baseURL.host()));
    if (!secure) {
        throw ConfigurationError::insecureBaseURL(baseURL.scheme().empty() ? "(none)" : baseURL.scheme());
    }
    // Must come after the null check on clock_, which the default throttle shares.
    if (!throttle_) {
        throttle_ = std::make_shared<RequestThrottle>(kDefaultThrottleInterval, clock_);
    }
}

OrvikAPIClient::~OrvikAPIClient() = default;

PairingState OrvikAPIClient::pairingState() const {
    std::lock_guard guard(mutex_);
    return machine_.state;
}

void OrvikAPIClient::setPairingState(PairingState state) {
    std::lock_guard guard(mutex_);
    machine_.transition(state);
}

// The check and the write happen under one lock, so no other thread can change the state between
// them. An illegal step leaves the state as it was and throws.
void OrvikAPIClient::transition(PairingState to) {
    std::lock_guard guard(mutex_);
    const PairingState from = machine_.state;
    if (!PairingStateMachine::isLegal(from, to)) {
        apiLog().error("[ruzovired.auth] illegal pairing transition " + std::string(caseName(from)) + " -> " +
                       std::string(caseName(to)));
        throw APIError::illegalTransition(from, to);
    }
    machine_.state = to;
}

// Skips the legality check of transition(). It puts the state back to paired once a refresh
// attempt is over.
void OrvikAPIClient::setStateDirectly(PairingState state) {
    std::lock_guard guard(mutex_);
    machine_.state = state;
}

// Nothing means the item is missing or empty, which the caller treats as a broken pairing. A store
// that throws becomes APIError::unavailable instead and leaves the pairing state alone.
std::optional<std::string> OrvikAPIClient::requiredCredential(CredentialItem item) {
    std::optional<std::string> value;
    try {
        value = store_->load(item);
    } catch (const std::exception& error) {
        // A keyring that cannot be read says nothing about the pairing: fail this request only.
        throw APIError::unavailable(std::string("credential store unavailable: ") + error.what());
    }
    if (!value || value->empty()) {
        return std::nullopt;
    }
    return value;
}

// A computer that was never paired stays unpaired; from another state a missing credential leads
// to repairRequired. The method always ends by throwing, so callers may dereference the credential
// after it.
void OrvikAPIClient::failMissingCredential() {
    if (pairingState() != PairingState::unpaired) {
        transition(PairingState::repairRequired);
    }
    throw APIError::repairRequired();
}

// Runs again for each attempt, so a resend picks up the token that a refresh has stored meanwhile.
// Credentials are read last, and the device pair only for endpoints that demand proof.
URLRequest OrvikAPIClient::buildRequest(const RuzoviredRequest& request) {
    URLRequest built;
    built.url = request.endpoint.url(baseURL_, request.pathID).string();
    if (!request.query.empty()) {
        built.url += "?" + encodeQuery(request.query);
    }
    built.timeoutInterval = callLimitSeconds_ * kIdleShareOfCall;
    built.method = request.endpoint.method();
    built.body = request.body;
    if (request.body) {
        built.setHeader("Content-Type", "application/json");
    }
    for (const auto& [name, value] : request.headers) {
        built.setHeader(name, value);
    }
    DeploymentProtection::apply(protectionBypass_, built);
    ClientBuild::apply(clientBuild_, built);

    const auto accessToken = requiredCredential(CredentialItem::accessToken);
    if (!accessToken) {
        failMissingCredential();
    }
    built.setHeader("Authorization", "Bearer " + *accessToken);
    const auto orgId = requiredCredential(CredentialItem::orgId);
    if (!orgId) {
        failMissingCredential();
    }
    built.setHeader("X-Orvik-Org", *orgId);
    if (!request.endpoint.requiresDeviceProof()) {
        return built;
    }
    const auto deviceId = requiredCredential(CredentialItem::deviceId);
    // The secret is not looked up when the id is already missing, since the request fails either
    // way.
    const auto deviceSecret = deviceId ? requiredCredential(CredentialItem::deviceSecret) : std::nullopt;
    if (!deviceId || !deviceSecret) {
        failMissingCredential();
    }
    built.setHeader("X-Orvik-Device", *deviceId);
    built.setHeader("X-Orvik-Device-Proof", *deviceSecret);
    return built;
}

double OrvikAPIClient::secondsLeft(const Call& call) const {
    return call.endsAt - clock_->now();
}

// The limit is printed without trailing zeros: 90.0 appears as "90 s".
void OrvikAPIClient::failOutOfTime(const std::string& failure) const {
    throw APIError::unavailable(fmt::format("{}; the call's {:g} s ran out", failure, callLimitSeconds_));
}

void OrvikAPIClient::backOff(Call& call, const std::string& failure) {
    // The bound doubles with each failure: 2 s after the first, 4 s after the second, 32 s after
    // the fifth, and 60 s from the sixth on, where 64 would exceed the maximum. The wait is drawn
    // between 0 and that bound, which spreads out clients that failed together.
    const double bound =
        call.failures >= 6 ? kMaximumBackOff : std::min(std::ldexp(1.0, call.failures), kMaximumBackOff);
    const double wait = jitter_(0, bound);
    // A wait that would use up the remaining time is not started; the call fails at once with the
    // cause of the last failure.
    if (wait >= secondsLeft(call)) {
        failOutOfTime(failure);
    }
    // A false result means the sleep was cut short by a stop, which must end the call and not lead
    // to another attempt.
    if (!sleeper_->sleep(wait, call.stop)) {
        throw CancellationError();
    }
}

HTTPResponse OrvikAPIClient::send(const RuzoviredRequest& request, std::stop_token stop) {
    // Checked before the throttle, so a call that needs a new pairing first fails without
    // queueing.
    if (pairingState() == PairingState::repairRequired) {
        throw APIError::repairRequired();
    }
    // A request that does not allow retries gets a limit of 0, so its first transient failure is
    // final.
    Call call{request, stop, request.retriesTransientFailures ? maxTransientRetries_ : 0};
    if (request.isRecordingStart) {
        apiLog().notice("recording start: " + std::string(request.endpoint.path()) + " jumped " +
                        std::to_string(throttle_->queuedCount()) + " queued requests");
    }
    throttle_->acquire(request.isRecordingStart, stop);
    // The time limit starts after the first wait in the throttle. Later waits, back-offs and
    // refreshes do count against it.
    call.endsAt = clock_->now() + callLimitSeconds_;
    for (;;) {
        // Catches resends that follow a token refresh or rotation, since those paths return
        // without checking the time. The first attempt is exempt.
        if (call.attempts > 0 && secondsLeft(call) <= 0) {
            failOutOfTime("no answer after " + std::to_string(call.attempts) + " attempts");
        }
        // Read before buildRequest loads the token. In the opposite order, a refresh between the
        // two steps would pair the new generation with the old token.
        const auto generation = refresher_->generation();
        const URLRequest built = buildRequest(request);
        URLRequest sent = built;
        // An attempt may not outlive the call: with 20 s left, a deadline of 60 s is cut to 20 s.
        sent.deadlineInterval = std::min(built.deadline(), secondsLeft(call));
        ++call.attempts;
        HTTPResponse response;
        try {
            response = transport_->send(sent, stop);
        } catch (const CancellationError&) {
            // This handler has to stand before the general one, or a stop could be counted as a
            // transport failure and retried.
            throw;
        } catch (const TransportError& error) {
            if (!error.retryCanSucceed()) {
                throw;
            }
            // Timeouts are counted in addition to failures because they have a lower allowance of
            // their own in countTransientFailure.
            call.timeouts += error.timedOut() ? 1 : 0;
            countTransientFailure(call, "transport failure after ");
            continue;
        } catch (const std::exception&) {
            countTransientFailure(call, "transport failure after ");
            continue;
        }
        if (response.status >= 200 && response.status <= 299) {
            return response;
        }
        handleRefusal(response, built, generation, call);
    }
}

// Returns only when the request should be sent again; each other outcome is thrown. The order
// matters, because a 403 whose code explains itself must be passed on before the general 403
// branch starts a token refresh.
void OrvikAPIClient::handleRefusal(const HTTPResponse& response, const URLRequest& sent,
                                   std::int64_t generation, Call& call) {
    const int status = response.status;
    const auto code = response.errorMessage();
    if (status == 403 && isSelfExplaining(code)) {
        throw refusal(response);
    }
    if (status == 401 || status == 403) {
        handleRefusedToken(sent, generation, call);
        return;
    }
    if (status == 400) {
        throw APIError::badRequest(code.value_or("bad request"));
    }
    if (status == ClientTooOld::status) {
        // An undecodable answer or a missing latch only skips the latching; the caller gets the
        // refusal in both cases.
        if (const auto tooOld = ClientTooOld::decode(response); tooOld && tooOldLatch_) {
            tooOldLatch_->latch(*tooOld);
        }
        throw refusal(response);
    }
    if (status >= 500 && status <= 599) {
        countTransientFailure(call, "HTTP " + std::to_string(status) + " after ");
        return;
    }
    // The remaining statuses, such as 404, go to the caller at once, since they are not treated as
    // transient.
    throw refusal(response);
}

// Tells an outdated token from a rejected one by comparing the header that was sent with the token
// stored now. If they differ, a resend is enough. If they match, or the store cannot be read, the
// token is refreshed, at most once successfully per call.
void OrvikAPIClient::handleRefusedToken(const URLRequest& sent, std::int64_t generation, Call& call) {
    const auto sentAuthorization = sent.header("Authorization");
    const auto storedAuthorization = [&]() -> std::optional<std::string> {
        try {
            const auto token = store_->load(CredentialItem::accessToken);
            return token ? std::optional<std::string>("Bearer " + *token) : std::nullopt;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }();
    if (sentAuthorization && storedAuthorization && *sentAuthorization != *storedAuthorization) {
        // Another request's refresh replaced the token while this one was in flight: resend.
        if (++call.rotations > maxTransientRetries_) {
            throw APIError::unavailable("the access token kept rotating under an in-flight request");
        }
        throttle_->acquire(false, call.stop);
        return;
    }
    // The token from this call's own refresh was refused as well, so another refresh is pointless
    // and the computer has to be paired again.
    if (call.refreshed) {
        transition(PairingState::repairRequired);
        throw APIError::repairRequired();
    }
    transition(PairingState::refreshing);
    refreshAccessToken(generation, call);
}

// Ends in one of three ways: a new token and a normal return, a demand for repair, or a failure
// that is counted as transient. After the last the call still has its refresh available, so a
// later refusal tries it again.
void OrvikAPIClient::refreshAccessToken(std::int64_t generation, Call& call) {
    std::string failure;
    try {
        refresher_->refresh(generation);
        setStateDirectly(PairingState::paired);
        // A recording start keeps its priority here, unlike in the other resends, which queue as
        // ordinary requests.
        throttle_->acquire(call.request.isRecordingStart, call.stop);
        call.refreshed = true;
        return;
    } catch (const RefreshError& error) {
        if (error.demandsRepair()) {
            transition(PairingState::repairRequired);
            throw APIError::repairRequired();
        }
        failure = error.description();
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // A refresh that could not be carried out does not disprove the pairing, so the state returns
    // to paired before the failure is counted.
    setStateDirectly(PairingState::paired);
    countTransientFailure(call, "refresh unavailable after ", ": " + failure);
}

// Returns when another attempt is allowed, after the back-off and a new turn in the throttle. The
// count goes between prefix and suffix, as in "HTTP 503 after 2 attempts".
void OrvikAPIClient::countTransientFailure(Call& call, const std::string& prefix, const std::string& suffix) {
    ++call.failures;
    const std::string failure = prefix + std::to_string(call.failures) + " attempts" + suffix;
    // The limit counts retries, not attempts: with 3, the fourth failure throws. Too many timeouts
    // end the call even while that limit has room.
    if (call.failures > call.limit || call.timeouts > maxTimeoutRetries) {
        throw APIError::unavailable(failure);
    }
    backOff(call, failure);
    throttle_->acquire(false, call.stop);
    // Waiting in the throttle may have used up the rest of the time. Checking here keeps the cause
    // of the failure in the error, where the check in send() would give only the number of
    // attempts.
    if (secondsLeft(call) <= 0) {
        failOutOfTime(failure);
    }
}

}  // namespace ruzovired
