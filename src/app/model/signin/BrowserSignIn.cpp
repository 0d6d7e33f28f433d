/*
 * Carries a browser sign-in from the opened authorize page to a registered device. An attempt runs
 * from `begin` through `complete`, `exchanged`, the workspace directory (skipped when an org is
 * pinned) and `registerDevice` to `registrationEnded`. Blocking calls run on the background
 * executor and their results come back on the main one, where the flow's own fields are changed.
 * `generation_` ties those results to their attempt: `begin` and `cancel` raise it, and a result
 * carrying an older number may only clean up after itself. The phase and the error sentence live
 * in `progress_`, and most entry points check the phase before they act.
 */
#include "model/signin/BrowserSignIn.h"

#include <stdexcept>

#include "auth/CredentialStore.h"
#include "auth/DeviceRegistration.h"
#include "auth/PairingCopy.h"
#include "auth/URLSessionTransport.h"
#include "model/RefusalSentences.h"
#include "model/signin/SignInProgress.h"
#include "support/Executor.h"
#include "support/SystemLog.h"
#include "support/Text.h"

namespace ruzovired {
namespace {

// The log object is built on the first call, and the language makes that initialisation safe
// across threads.
const SystemLog& pairingLog() {
    static const SystemLog log("pairing");
    return log;
}

constexpr std::string_view unnamedDeviceName = "computer";
constexpr std::string_view unknownAppVersion = "0.0.0";

// An error without a sentence of its own gets the general "could not finish" one, so the result is
// usable as it stands.
std::string pairingSentence(const PairingCallbackError& error) {
    return std::string(PairingCopy::message(error).value_or(PairingCopy::couldNotFinish));
}

// The outcome's case only: a paired outcome carries the tokens and the device secret.
std::string outcomeName(const PairingOutcome& outcome) {
    if (const auto* paired = outcome.as<PairingOutcome::Paired>())
        return "paired(" + paired->credentials.deviceId + ")";
    if (const auto* failed = outcome.as<PairingOutcome::Failed>())
        return "failed(" + std::string(failed->error.what()) + ")";
    if (outcome.as<PairingOutcome::NotPaired>())
        return "notPaired";
    if (outcome.as<PairingOutcome::WaitingForBrowser>())
        return "waitingForBrowser";
    // Whatever case is left ends up here, so a case added to the outcome would be logged as signed
    // out until it gets its own branch.
    return "signedOut";
}

// The link was not the waiting attempt's callback (another host, another state or none, or a state
// while no attempt waits): it says nothing about that attempt.
bool isForeignLink(const PairingCallbackError& error) {
    switch (error.kind()) {
        case PairingCallbackError::Kind::wrongCallbackHost:
        case PairingCallbackError::Kind::mismatchedState:
        case PairingCallbackError::Kind::staleAttempt:
            return true;
        default:
            // Other kinds count as the waiting attempt's own trouble, which `exchanged` goes on to
            // handle as such.
            return false;
    }
}

// Signed out and paired are not running; `exchanged` asks about paired separately.
bool signInRuns(const SignInPhase& phase) {
    return phase.is<SignInPhase::WaitingForBrowser>() || phase.is<SignInPhase::PickOrg>() ||
           phase.is<SignInPhase::Registering>();
}

// Deleting is best effort: a failure is swallowed so that a caller working through several items
// reaches the last one.
void deleteIgnoringFailure(CredentialStore& store, CredentialItem item) {
    try {
        store.deleteItem(item);
    } catch (const std::exception&) {
        // The next item is still attempted.
    }
}

// The fallback stands in for a missing source and for a source that answers nothing. An empty
// string is an answer and is kept: a source returning "" yields "", not "computer".
std::string answeredOr(const std::function<std::optional<std::string>()>& source, std::string_view fallback) {
    return (source ? source() : std::nullopt).value_or(std::string(fallback));
}

}  // namespace

// The checks read `deps_`, since the parameter has already been moved from. `progress_` is only a
// reference, so its object must outlive the flow. The flow itself must be owned by a shared
// pointer: otherwise `weak_from_this` is empty and every callback is dropped silently.
BrowserSignIn::BrowserSignIn(Dependencies dependencies, SignInProgress& progress)
    : deps_(std::move(dependencies)), progress_(progress) {
    if (!deps_.mainExecutor || !deps_.background)
        throw std::invalid_argument("BrowserSignIn needs a main and a background executor");
    if (!deps_.store)
        throw std::invalid_argument("BrowserSignIn needs a credential store");
    if (!deps_.openPage)
        throw std::invalid_argument("BrowserSignIn needs a page opener");
    if (!deps_.scheduleAfter)
        pairingLog().notice("sign-in: no timer, an attempt waits for its callback without end");
}

// `work` runs even if the flow is gone by then, so it must own all it uses and never capture
// `this`. `then` runs on the main executor, and only if the flow still exists; otherwise the
// result is dropped. The result is passed on from a const capture, so `Result` must be copyable.
template <typename Result>
void BrowserSignIn::onWorker(std::function<Result()> work, std::function<void(BrowserSignIn&, Result)> then) {
    std::weak_ptr<BrowserSignIn> weak = weak_from_this();
    deps_.background->post([weak, main = deps_.mainExecutor, work = std::move(work), then = std::move(then)] {
        auto result = work();
        main->post([weak, then, result = std::move(result)] {
            if (const auto flow = weak.lock())
                then(*flow, result);
        });
    });
}

// The sentence is set first, so it is already in place when the phase change is handled.
void BrowserSignIn::fail(std::string sentence) {
    progress_.setLastError(std::move(sentence));
    progress_.moveSignInPhase({SignInPhase::SignedOut{}});
}

// The browser gets the attempt's authorize page; an attempt nobody finishes ends after 300 s.
void BrowserSignIn::begin() {
    if (!deps_.pairing) {
        pairingLog().error("beginSignIn: pairing not configured");
        fail(std::string(PairingCopy::notConfigured));
        return;
    }
    // The previous attempt's timer must go before a new one is armed, or it would end the new
    // attempt early.
    endPending();
    workspaceName_.reset();
    // Raised before the pairing is asked, so results of the older attempt are stale even if the
    // new one fails to begin. With 4 going to 5, a worker result that carries 4 is discarded.
    ++generation_;
    std::string authorizeURL;
    try {
        authorizeURL = deps_.pairing->begin();
    } catch (const std::exception& error) {
        pairingLog().error("beginSignIn: FAILED " + std::string(error.what()));
        std::optional<std::string_view> message;
        // Only pairing errors can have a sentence of their own; any other exception ends in the
        // general one.
        if (const auto* callback = dynamic_cast<const PairingCallbackError*>(&error))
            message = PairingCopy::message(*callback);
        fail(std::string(message.value_or(PairingCopy::couldNotFinish)));
        return;
    }
    pairingLog().notice("beginSignIn: attempt begun, opening browser");
    progress_.setLastError(std::nullopt);
    progress_.moveSignInPhase({SignInPhase::WaitingForBrowser{}});
    // Stored before the page is opened, because `browserDidNotOpen` ignores a failure report while
    // no link is pending.
    pendingAuthorizeURL_ = authorizeURL;
    if (deps_.scheduleAfter) {
        std::weak_ptr<BrowserSignIn> weak = weak_from_this();
        cancelTimeout_ = deps_.scheduleAfter(timeoutSeconds, [weak] {
            if (const auto flow = weak.lock())
                flow->timedOut();
        });
    }
    openPage(authorizeURL);
}

// Where the opener can tell that no browser opened, the attempt stays and its link is offered.
void BrowserSignIn::openPage(const std::string& url) {
    std::weak_ptr<BrowserSignIn> weak = weak_from_this();
    // The report may arrive late, so it carries the number of the attempt that opened the page.
    // `reopen` keeps the number, so a failure of the second opening counts too.
    deps_.openPage(url, [weak, generation = generation_] {
        if (const auto flow = weak.lock())
            flow->browserDidNotOpen(generation);
    });
}

void BrowserSignIn::browserDidNotOpen(int generation) {
    // A report is dropped if it belongs to an older attempt, if the wait is over, or if the link
    // has already been used up.
    if (generation != generation_ || !progress_.signInPhase().is<SignInPhase::WaitingForBrowser>() ||
        !pendingAuthorizeURL_)
        return;
    pairingLog().warning("beginSignIn: no browser opened, offering the sign-in link");
    browserFailed_ = true;
    // The card is the only way on from here: one the user closed comes back.
    progress_.bringBackSignInCard();
    // The phase does not change here, so the card has to be synced explicitly to pick up the
    // sentence.
    progress_.setLastError(std::string(PairingCopy::browserDidNotOpen));
    progress_.syncSignInCard();
}

// The phase is checked as well as the link, because an exchange that fails leaves the link stored
// after the phase has moved to signed out.
std::optional<std::string> BrowserSignIn::offeredLink() const {
    if (!progress_.signInPhase().is<SignInPhase::WaitingForBrowser>())
        return std::nullopt;
    return pendingAuthorizeURL_;
}

bool BrowserSignIn::browserDidNotOpen() const {
    return browserFailed_ && offeredLink().has_value();
}

// The pasted text meets exactly the checks of a link the browser hands back: the scheme here, the
// attempt's state in the completion.
void BrowserSignIn::finishWithPastedLink(const std::string& text) {
    // The text is trimmed first, so blanks or a line break copied along with the link do no harm.
    // A refusal changes only the sentence; the attempt goes on waiting.
    if (progress_.handOnOpenedURL(trimWhitespace(text)))
        return;
    progress_.setLastError(std::string(PairingCopy::notASignInLink));
    progress_.syncSignInCard();
}

// Opens the same link again under the same generation and the same timer, so reopening does not
// extend the time limit.
void BrowserSignIn::reopen() {
    if (!progress_.signInPhase().is<SignInPhase::WaitingForBrowser>() || !pendingAuthorizeURL_)
        return;
    pairingLog().notice("reopenSignIn: re-opening the live attempt's authorize URL");
    openPage(*pendingAuthorizeURL_);
}

void BrowserSignIn::cancel() {
    // Once the workspace list is up or the registration runs, this does nothing.
    if (!progress_.signInPhase().is<SignInPhase::WaitingForBrowser>())
        return;
    pairingLog().notice("cancelSignIn: attempt abandoned by the user");
    if (deps_.pairing)
        deps_.pairing->abandonPendingAttempt();
    // An exchange may be running on the worker; the new number makes its result stale when it
    // returns.
    ++generation_;
    endPending();
    // `endPending` clears the sentence only when it came from a failed browser or a refused link,
    // so it is cleared here in any case.
    progress_.setLastError(std::nullopt);
    progress_.forgetSignInCardAttempt();
    progress_.moveSignInPhase({SignInPhase::SignedOut{}});
}

// The cancel function is taken out before it is called, so it runs once at most. An error sentence
// from another cause is left standing.
void BrowserSignIn::endPending() {
    if (const auto cancel = std::exchange(cancelTimeout_, {}))
        cancel();
    pendingAuthorizeURL_.reset();
    // The browser's failure and a refused link belonged to the attempt that ends here.
    const bool browserFailed = std::exchange(browserFailed_, false);
    // Both flags are reset before they are tested; resetting them inside the `||` would skip the
    // second whenever the first is set.
    const bool linkRefused = std::exchange(linkRefused_, false);
    if (browserFailed || linkRefused)
        progress_.setLastError(std::nullopt);
}

void BrowserSignIn::timedOut() {
    // The timer has fired, so its cancel function is dropped and a later `endPending` has nothing
    // to call.
    cancelTimeout_ = {};
    // A failed exchange leaves the timer armed, so it can fire after the attempt has ended; the
    // phase check makes that harmless.
    if (!progress_.signInPhase().is<SignInPhase::WaitingForBrowser>())
        return;
    pairingLog().notice("signInTimedOut: no callback within maxAge, attempt abandoned");
    if (deps_.pairing)
        deps_.pairing->abandonPendingAttempt();
    pendingAuthorizeURL_.reset();
    browserFailed_ = false;
    linkRefused_ = false;
    fail(std::string(PairingCopy::attemptExpiredMessage));
}

// The running sign-in goes on; only a waiting card, which the user watches for the browser, says so.
void BrowserSignIn::refusedLink() {
    pairingLog().notice(
        "completePairing: a link that is not this attempt's callback was refused, the "
        "sign-in goes on");
    if (!progress_.signInPhase().is<SignInPhase::WaitingForBrowser>())
        return;
    // Remembered so that `endPending` removes the sentence once the real callback arrives or the
    // attempt is replaced.
    linkRefused_ = true;
    progress_.setLastError(std::string(PairingCopy::linkRefused));
    progress_.syncSignInCard();
}

// True when `generation_` has moved on since the caller noted its number, for example 3 noted and
// 4 now.
bool BrowserSignIn::overtaken(int generation) const {
    if (generation_ == generation)
        return false;
    pairingLog().notice("completePairing: overtaken by a Cancel or a new attempt, nothing stored");
    return true;
}

// Created on first need and kept in `deps_`, so later requests share it. Callers evaluate this
// before posting, and the worker gets its own shared pointer.
std::shared_ptr<HTTPTransport> BrowserSignIn::transport() {
    if (!deps_.transport)
        deps_.transport = std::make_shared<URLSessionTransport>();
    return deps_.transport;
}

// The exchange blocks on the auth provider, so it runs on a worker; every step after it first asks
// whether a newer attempt or a Cancel overtook this one.
void BrowserSignIn::complete(const std::string& url) {
    if (!deps_.pairing)
        return;
    // Noted before the work is posted, so a Cancel or a new attempt during the exchange is
    // noticed.
    const int generation = generation_;
    onWorker<PKCEPairing::CallbackResult>(
        [pairing = deps_.pairing, url] { return pairing->handleCallback(url); },
        [generation](BrowserSignIn& flow, const PKCEPairing::CallbackResult& result) {
            flow.exchanged(result, generation);
        });
}

void BrowserSignIn::exchanged(const PKCEPairing::CallbackResult& result, int generation) {
    const auto* tokens = std::get_if<PairingTokens>(&result);
    // Asked before the errors are looked at, so an old attempt's failure cannot end a newer
    // attempt.
    if (overtaken(generation)) {
        if (tokens)
            discardOvertakenTokens(tokens->accessToken);
        return;
    }
    if (const auto* error = std::get_if<PairingCallbackError>(&result)) {
        pairingLog().error("completePairing: FAILED " + std::string(error->what()));
        // The same callback came in twice; the first one is already being handled and must not be
        // disturbed.
        if (error->kind() == PairingCallbackError::Kind::alreadyConsumed)
            return;
        if (error->kind() == PairingCallbackError::Kind::abandonedAttempt) {
            pairingLog().notice("completePairing: callback for an abandoned attempt ignored");
            return;
        }
        // Any page can open such a link: it ends no sign-in and signs no paired computer out.
        if (isForeignLink(*error) &&
            (signInRuns(progress_.signInPhase()) || progress_.signInPhase().is<SignInPhase::Paired>())) {
            refusedLink();
            return;
        }
        // A foreign link that arrives while signed out also lands here: its sentence is shown and
        // the phase stays signed out.
        fail(pairingSentence(*error));
        return;
    }
    pairingLog().notice("completePairing: exchange SUCCEEDED");
    // The phase still says waiting while the directory is fetched, so a timer left armed could end
    // a sign-in that is well under way.
    endPending();
    pairingLog().notice("completePairing: storing tokens\u2026");
    try {
        // Stored before a workspace is known, because `selectOrg` reads the access token back from
        // the store.
        deps_.store->save(CredentialItem::accessToken, tokens->accessToken);
        deps_.store->save(CredentialItem::refreshToken, tokens->refreshToken);
    } catch (const std::exception& error) {
        pairingLog().error("completePairing: failed to store tokens " + std::string(error.what()));
        fail(std::string(PairingCopy::couldNotSave));
        return;
    }
    pairingLog().notice("completePairing: tokens stored");
    if (!deps_.env) {
        pairingLog().error("completePairing: pairing not configured");
        fail(std::string(PairingCopy::notConfigured));
        return;
    }
    const AppEnvironment env = *deps_.env;
    // An empty pinned id counts as none and leads to the directory fetch. A pinned one skips that
    // fetch, and with it the identity and the workspace name it would bring.
    if (env.defaultOrgId() && !env.defaultOrgId()->empty()) {
        pairingLog().notice("completePairing: using pinned org");
        registerDevice(*env.defaultOrgId(), tokens->accessToken, env, generation);
        return;
    }
    pairingLog().notice("completePairing: fetching workspaces\u2026");
    fetchDirectory(tokens->accessToken, env, generation);
}

void BrowserSignIn::fetchDirectory(const std::string& accessToken, const AppEnvironment& env,
                                   int generation) {
    onWorker<OrgDirectory::DirectoryResult>(
        [transport = transport(), env, accessToken] {
            return OrgDirectory::fetchDirectory(env.apiBaseURL(), accessToken, env.devVercelBypass(),
                                                *transport);
        },
        [accessToken, env, generation](BrowserSignIn& flow, const OrgDirectory::DirectoryResult& fetched) {
            flow.directoryFetched(fetched, accessToken, env, generation);
        });
}

void BrowserSignIn::directoryFetched(const OrgDirectory::DirectoryResult& result,
                                     const std::string& accessToken, const AppEnvironment& env,
                                     int generation) {
    // By now this attempt's tokens are in the store, so the discard has something to remove unless
    // a newer attempt has replaced them.
    if (overtaken(generation)) {
        discardOvertakenTokens(accessToken);
        return;
    }
    if (const auto* error = std::get_if<OrgDirectory::FetchError>(&result)) {
        pendingIdentity_.reset();
        // Without a workspace no device can be registered, so the tokens are removed and the
        // presence is refreshed before the failure is shown.
        deletePairingTokens();
        progress_.refreshCredentialPresence();
        fail(RefusalSentences::forOrgFetch(*error));
        return;
    }
    const auto& directory = std::get<RuzoviredDirectory>(result);
    // Held until `registerDevice` takes it, which may be only after the user has picked a
    // workspace.
    pendingIdentity_ = directory.identity;
    const auto resolution = OrgDirectory::resolve(directory.orgs);
    if (const auto* single = std::get_if<OrgDirectory::AutoSelect>(&resolution)) {
        workspaceName_ = single->org.name;
        registerDevice(single->org.id, accessToken, env, generation);
        return;
    }
    progress_.moveSignInPhase({SignInPhase::PickOrg{std::get<OrgDirectory::Choose>(resolution).orgs}});
}

// A pick counts only while the list is up; a second pick before the first one's registration has
// begun is ignored.
void BrowserSignIn::selectOrg(const RuzoviredOrg& org) {
    if (!progress_.signInPhase().is<SignInPhase::PickOrg>() || selectInFlight_)
        return;
    if (!deps_.env) {
        pairingLog().error("selectOrg: pairing not configured");
        fail(std::string(PairingCopy::notConfigured));
        return;
    }
    // A pick comes at any later time and brings no token along. An unreadable, a missing and an
    // empty token are treated alike.
    std::optional<std::string> accessToken;
    try {
        accessToken = deps_.store->load(CredentialItem::accessToken);
    } catch (const std::exception&) {
        accessToken.reset();
    }
    if (!accessToken || accessToken->empty()) {
        fail("Session expired before the workspace was chosen. Sign in again.");
        return;
    }
    workspaceName_ = org.name;
    // Set only after the checks, so an early return never leaves it up. It covers the gap until
    // the posted task runs; from then on the registering phase turns further picks away.
    selectInFlight_ = true;
    std::weak_ptr<BrowserSignIn> weak = weak_from_this();
    deps_.mainExecutor->post(
        [weak, orgId = org.id, accessToken = *accessToken, env = *deps_.env, generation = generation_] {
            const auto flow = weak.lock();
            if (!flow)
                return;
            flow->selectInFlight_ = false;
            flow->registerDevice(orgId, accessToken, env, generation);
        });
}

void BrowserSignIn::registerDevice(const std::string& orgId, const std::string& accessToken,
                                   const AppEnvironment& env, int generation) {
    // Moved out of the flow and carried with the request, so a later attempt cannot pick up this
    // identity or overwrite it.
    std::optional<RuzoviredIdentity> identity = std::exchange(pendingIdentity_, std::nullopt);
    progress_.moveSignInPhase({SignInPhase::Registering{}});
    pairingLog().notice("registerDevice: POSTing to " + env.apiBaseURL().string() + "\u2026");
    // The device name and app version are asked for here, before the work is posted; the worker
    // receives plain strings.
    onWorker<PairingOutcome>(
        [transport = transport(), store = deps_.store, env, orgId, accessToken,
         deviceName = answeredOr(deps_.deviceName, unnamedDeviceName),
         appVersion = answeredOr(deps_.appVersion, unknownAppVersion)] {
            return DeviceRegistration::registerDevice(env.apiBaseURL(), accessToken, orgId, deviceName,
                                                      appVersion, *store, env.devVercelBypass(), *transport);
        },
        [identity, accessToken, generation](BrowserSignIn& flow, const PairingOutcome& outcome) {
            flow.registrationEnded(outcome, identity, accessToken, generation);
        });
}

void BrowserSignIn::registrationEnded(const PairingOutcome& outcome,
                                      const std::optional<RuzoviredIdentity>& identity,
                                      const std::string& accessToken, int generation) {
    pairingLog().notice("registerDevice: outcome " + outcomeName(outcome));
    const auto* paired = outcome.as<PairingOutcome::Paired>();
    const auto* failed = outcome.as<PairingOutcome::Failed>();
    if (overtaken(generation)) {
        if (paired) {
            discardOvertakenRegistration(accessToken, paired->credentials.deviceId);
        } else if (failed && failed->error.kind() == PairingCallbackError::Kind::storeFailed) {
            // Storing failed partway, so some registration items may have been written although no
            // device id is known; the cleanup then goes by the access token alone.
            discardOvertakenRegistration(accessToken, std::nullopt);
        } else {
            discardOvertakenTokens(accessToken);
        }
        return;
    }
    if (failed || outcome.as<PairingOutcome::NotPaired>()) {
        // The tokens are useless without a device, so they go before the user is told why.
        deletePairingTokens();
        progress_.refreshCredentialPresence();
        fail(failed ? pairingSentence(failed->error) : outcome.as<PairingOutcome::NotPaired>()->userMessage);
        return;
    }
    // What remains is an outcome with neither a device nor a reason, so the phase moves without a
    // sentence.
    if (!paired) {
        progress_.moveSignInPhase({SignInPhase::SignedOut{}});
        return;
    }
    RuzoviredIdentity::persist(identity, *deps_.store);
    progress_.deviceRegistered(paired->credentials.deviceId);
    // Compared again because the calls just above may have changed `generation_` since the first
    // check.
    progress_.signInCompleted(generation_ == generation);
}

void BrowserSignIn::deletePairingTokens() {
    deleteIgnoringFailure(*deps_.store, CredentialItem::accessToken);
    deleteIgnoringFailure(*deps_.store, CredentialItem::refreshToken);
}

// Only the tokens this attempt stored go: a newer attempt's are left alone.
void BrowserSignIn::discardOvertakenTokens(const std::string& accessToken) {
    std::optional<std::string> stored;
    try {
        stored = deps_.store->load(CredentialItem::accessToken);
    } catch (const std::exception&) {
        return;
    }
    // An empty optional never equals a string, so a missing token deletes nothing, and the refresh
    // token stays too.
    if (stored == accessToken)
        deletePairingTokens();
}

// An item that cannot be read may be a newer attempt's: everything stays and the residue is shown.
void BrowserSignIn::discardOvertakenRegistration(const std::string& accessToken,
                                                 const std::optional<std::string>& deviceId) {
    try {
        const auto stored = deps_.store->load(CredentialItem::accessToken);
        // Only a different token stops the cleanup. A missing one does not, since other items of
        // this registration may still be there.
        if (stored && *stored != accessToken)
            return;
    } catch (const std::exception&) {
        pairingLog().error("registration overtaken: access token unreadable, its items left in place");
        progress_.keepResidualCredentials();
        return;
    }
    if (deviceId) {
        try {
            const auto stored = deps_.store->load(CredentialItem::deviceId);
            // The same rule for the device id: another device's id means the items belong to a
            // different registration.
            if (stored && *stored != *deviceId)
                return;
        } catch (const std::exception&) {
            pairingLog().error("registration overtaken: device id unreadable, its items left in place");
            progress_.keepResidualCredentials();
            return;
        }
    }
    deleteRegistrationItems();
}

// Removes the tokens along with all the device's items; one that cannot be deleted does not keep
// the rest from being tried.
void BrowserSignIn::deleteRegistrationItems() {
    for (const CredentialItem item :
         {CredentialItem::refreshToken, CredentialItem::accessToken, CredentialItem::deviceId,
          CredentialItem::deviceSecret, CredentialItem::orgId, CredentialItem::deviceRegisteredAt,
          CredentialItem::deviceLastSeenAt})
        deleteIgnoringFailure(*deps_.store, item);
}

}  // namespace ruzovired
