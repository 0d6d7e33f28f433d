/*
 * Takes a browser sign-in from its callback address to a registered device. The code is exchanged
 * for tokens, the tokens are stored, a workspace is pinned, found or left for the user to pick,
 * and the device is registered. Each blocking step runs on a worker and posts its result to the
 * main thread, where the next method takes over. The generation number read at the start travels
 * along, and a step that finds signInGeneration_ changed cleans up after its own attempt instead
 * of going on. That cleanup compares stored values first, because all attempts share one
 * credential store.
 */
#include "auth/CredentialStore.h"
#include "auth/DeviceRegistration.h"
#include "auth/PairingCopy.h"
#include "auth/URLSessionTransport.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "model/RefusalSentences.h"
#include "support/Executor.h"
#include "support/SkippedHookLog.h"
#include "support/SystemLog.h"

namespace ruzovired {
namespace {

const SystemLog& pairingLog() {
    static const SystemLog log("pairing");
    return log;
}

constexpr std::string_view unnamedDeviceName = "computer";
constexpr std::string_view unknownAppVersion = "0.0.0";

std::string pairingSentence(const PairingCallbackError& error) {
    // An error without a sentence of its own gets the general one.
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
    return "signedOut";
}

void deleteIgnoringFailure(CredentialStore& store, CredentialItem item) {
    try {
        store.deleteItem(item);
    } catch (const std::exception&) {
        // The next item is still attempted.
    }
}

}  // namespace

bool MenuBarModel::overtaken(int generation) const {
    // An attempt begun at generation 4 goes on while the counter reads 4; once it reads 5 the
    // attempt is over, whatever moved it. To be asked on the main thread.
    if (signInGeneration_ == generation)
        return false;
    pairingLog().notice("completePairing: overtaken by a Cancel or a new attempt, nothing stored");
    return true;
}

std::shared_ptr<HTTPTransport> MenuBarModel::pairingTransport() {
    // Created on first use and then kept, so later requests share it. Callers fetch it on the main
    // thread while building the worker's captures, so no worker writes deps_.
    if (!deps_.registrationTransport)
        deps_.registrationTransport = std::make_shared<URLSessionTransport>();
    return deps_.registrationTransport;
}

// The exchange blocks on the auth provider, so it runs on a worker; every step after it first asks
// whether a newer attempt, a Cancel or a sign-out overtook this one.
void MenuBarModel::completePairing(const std::string& url, std::shared_ptr<PKCEPairing> pairing) {
    // Read before the exchange is queued, so that a Cancel during the exchange shows up as a
    // different number afterwards.
    const int generation = signInGeneration_;
    QPointer<MenuBarModel> self(this);
    deps_.background->post([self, main = deps_.mainExecutor, pairing, url, generation] {
        auto result = pairing->handleCallback(url);
        main->post([self, result = std::move(result), generation] {
            if (self)
                self->pairingExchanged(result, generation);
        });
    });
}

void MenuBarModel::pairingExchanged(const PKCEPairing::CallbackResult& result, int generation) {
    const auto* tokens = std::get_if<PairingTokens>(&result);
    // Comes before any look at the error, so a failed exchange of an old attempt cannot put its
    // message or phase over a newer one.
    if (overtaken(generation)) {
        if (tokens)
            discardOvertakenTokens(tokens->accessToken);
        return;
    }
    if (const auto* error = std::get_if<PairingCallbackError>(&result)) {
        pairingLog().error("completePairing: FAILED " + std::string(error->what()));
        // This kind and the abandoned one leave the phase and the last error alone, so a stray
        // callback does not end a sign-in that is under way.
        if (error->kind() == PairingCallbackError::Kind::alreadyConsumed)
            return;
        if (error->kind() == PairingCallbackError::Kind::abandonedAttempt) {
            pairingLog().notice("completePairing: callback for an abandoned attempt ignored");
            return;
        }
        setLastError(pairingSentence(*error));
        moveSignInPhase({SignInPhase::SignedOut{}});
        return;
    }
    pairingLog().notice("completePairing: exchange SUCCEEDED");
    endPendingSignIn();
    pairingLog().notice("completePairing: storing tokens\u2026");
    // Stored before the workspace is known, since picking one may take a later call.
    // directoryFetched and registrationEnded remove them again when their step fails.
    try {
        store_->save(CredentialItem::accessToken, tokens->accessToken);
        store_->save(CredentialItem::refreshToken, tokens->refreshToken);
    } catch (const std::exception& error) {
        pairingLog().error("completePairing: failed to store tokens " + std::string(error.what()));
        setLastError(std::string(PairingCopy::couldNotSave));
        moveSignInPhase({SignInPhase::SignedOut{}});
        return;
    }
    pairingLog().notice("completePairing: tokens stored");
    if (!env_) {
        pairingLog().error("completePairing: pairing not configured");
        setLastError(std::string(PairingCopy::notConfigured));
        moveSignInPhase({SignInPhase::SignedOut{}});
        return;
    }
    const AppEnvironment env = *env_;
    // An empty pinned id counts as none. A pinned workspace skips the directory, so this route
    // sets no pendingIdentity_.
    if (env.defaultOrgId() && !env.defaultOrgId()->empty()) {
        pairingLog().notice("completePairing: using pinned org");
        registerDevice(*env.defaultOrgId(), tokens->accessToken, env, generation);
        return;
    }
    pairingLog().notice("completePairing: fetching workspaces\u2026");
    QPointer<MenuBarModel> self(this);
    // The access token is copied into the capture because tokens points into a result that does
    // not outlive this call.
    deps_.background->post([self, main = deps_.mainExecutor, transport = pairingTransport(), env,
                            accessToken = tokens->accessToken, generation] {
        auto fetched =
            OrgDirectory::fetchDirectory(env.apiBaseURL(), accessToken, env.devVercelBypass(), *transport);
        main->post([self, fetched = std::move(fetched), accessToken, env, generation] {
            if (self)
                self->directoryFetched(fetched, accessToken, env, generation);
        });
    });
}

void MenuBarModel::directoryFetched(const OrgDirectory::DirectoryResult& result,
                                    const std::string& accessToken, const AppEnvironment& env,
                                    int generation) {
    if (overtaken(generation)) {
        discardOvertakenTokens(accessToken);
        return;
    }
    if (const auto* error = std::get_if<OrgDirectory::FetchError>(&result)) {
        // Cleared so that a later registration cannot take up an identity from this failed fetch.
        pendingIdentity_.reset();
        deletePairingTokens();
        refreshCredentialPresence();
        setLastError(RefusalSentences::forOrgFetch(*error));
        moveSignInPhase({SignInPhase::SignedOut{}});
        return;
    }
    const auto& directory = std::get<RuzoviredDirectory>(result);
    // Held in the model because the registration may start only after the user has picked a
    // workspace; registerDevice takes it from here.
    pendingIdentity_ = directory.identity;
    const auto resolution = OrgDirectory::resolve(directory.orgs);
    // A single choice goes straight on to the registration. Otherwise the list is published and
    // this chain ends, to be resumed by a call to registerDevice.
    if (const auto* single = std::get_if<OrgDirectory::AutoSelect>(&resolution)) {
        signInWorkspaceName = single->org.name;
        registerDevice(single->org.id, accessToken, env, generation);
        return;
    }
    moveSignInPhase({SignInPhase::PickOrg{std::get<OrgDirectory::Choose>(resolution).orgs}});
}

void MenuBarModel::deletePairingTokens() {
    deleteIgnoringFailure(*store_, CredentialItem::accessToken);
    deleteIgnoringFailure(*store_, CredentialItem::refreshToken);
}

// Only the tokens this attempt stored go: a newer attempt's are left alone.
void MenuBarModel::discardOvertakenTokens(const std::string& accessToken) {
    std::optional<std::string> stored;
    try {
        // If the store cannot be read, nobody can tell whose tokens it holds, so nothing is
        // deleted.
        stored = store_->load(CredentialItem::accessToken);
    } catch (const std::exception&) {
        return;
    }
    // With "A" stored and "A" passed both tokens go; with "B" stored, or nothing at all, neither
    // is touched. The refresh token is judged by the access token beside it.
    if (stored == accessToken)
        deletePairingTokens();
}

void MenuBarModel::registerDevice(const std::string& orgId, const std::string& accessToken,
                                  const AppEnvironment& env, int generation, Done done) {
    // Moved out of the model, so that one registration uses it and the next attempt does not
    // inherit it.
    std::optional<RuzoviredIdentity> identity = std::exchange(pendingIdentity_, std::nullopt);
    moveSignInPhase({SignInPhase::Registering{}});
    pairingLog().notice("registerDevice: POSTing to " + env.apiBaseURL().string() + "\u2026");
    // A missing hook and a hook without an answer are treated alike, so the request carries a name
    // and a version either way.
    const std::string deviceName =
        (deps_.deviceName ? deps_.deviceName() : std::nullopt).value_or(std::string(unnamedDeviceName));
    const std::string appVersion =
        (deps_.appVersion ? deps_.appVersion() : std::nullopt).value_or(std::string(unknownAppVersion));
    QPointer<MenuBarModel> self(this);
    // The worker holds the store itself, so it can finish writing the credentials after the model
    // is gone. This also means that an overtaken attempt may already have written to it.
    deps_.background->post([self, main = deps_.mainExecutor, transport = pairingTransport(), store = store_,
                            env, orgId, accessToken, deviceName, appVersion, identity, generation, done] {
        const PairingOutcome outcome =
            DeviceRegistration::registerDevice(env.apiBaseURL(), accessToken, orgId, deviceName, appVersion,
                                               *store, env.devVercelBypass(), *transport);
        main->post([self, outcome, identity, accessToken, generation, done] {
            if (self)
                self->registrationEnded(outcome, identity, accessToken, generation);
            // Runs after registrationEnded, and also when the attempt was overtaken or the model
            // is gone, so a caller waiting on it is released.
            if (done)
                done();
        });
    });
}

void MenuBarModel::registrationEnded(const PairingOutcome& outcome, std::optional<RuzoviredIdentity> identity,
                                     const std::string& accessToken, int generation) {
    pairingLog().notice("registerDevice: outcome " + outcomeName(outcome));
    const auto* paired = outcome.as<PairingOutcome::Paired>();
    const auto* failed = outcome.as<PairingOutcome::Failed>();
    if (overtaken(generation)) {
        // How much is cleaned up depends on how far the registration got. A paired outcome has a
        // device id to compare. A failed store may have left some items behind but gives no id, so
        // the access token alone decides. Any other outcome leaves just the tokens to remove.
        if (paired) {
            discardOvertakenRegistration(accessToken, paired->credentials.deviceId);
        } else if (failed && failed->error.kind() == PairingCallbackError::Kind::storeFailed) {
            discardOvertakenRegistration(accessToken, std::nullopt);
        } else {
            discardOvertakenTokens(accessToken);
        }
        return;
    }
    // The tokens go before the presence is refreshed, so that the refresh looks at the store
    // without them.
    if (failed || outcome.as<PairingOutcome::NotPaired>()) {
        deletePairingTokens();
        refreshCredentialPresence();
        setLastError(failed ? pairingSentence(failed->error)
                            : outcome.as<PairingOutcome::NotPaired>()->userMessage);
        moveSignInPhase({SignInPhase::SignedOut{}});
        return;
    }
    // The outcomes left over, waiting for the browser and signed out, end the attempt without a
    // message.
    if (!paired) {
        moveSignInPhase({SignInPhase::SignedOut{}});
        return;
    }
    // Reached only by a paired outcome that was not overtaken. The identity is empty when no
    // directory was fetched for it.
    RuzoviredIdentity::persist(identity, *store_);
    setPaired(true, false);
    setSessionExpired(false);
    syncExternalHealthReasons();
    moveSignInPhase({SignInPhase::Paired{paired->credentials.deviceId}});
    if (env_)
        startConsentAndCapture(*env_);
    if (!firstRunIsComplete()) {
        // The hook, when set, takes the place of the flow's own refresh. Either one is called
        // before the first-run decision is applied.
        if (permissionGrantsRefresh) {
            permissionGrantsRefresh();
        } else {
            deps_.flows->refreshPermissionGrants();
        }
        applyFirstRunDecision(FirstRunDecision::Moment::pairing);
    }
    // Asked again because the calls above may have led to a sign-out or a new attempt, and then
    // the completion must not be announced. The hook test comes last, so a missing hook is logged
    // only when it would have been called.
    if (isPaired_ && signInGeneration_ == generation &&
        hookInstalledOrLogged(onSignInCompleted, "the status item's sign-in completion"))
        onSignInCompleted();
    refreshNotificationAuthorization();
}

// An item that cannot be read may be a newer attempt's: everything stays and the residue is shown.
void MenuBarModel::discardOvertakenRegistration(const std::string& accessToken,
                                                const std::optional<std::string>& deviceId) {
    try {
        // A missing access token does not stop the cleanup; only a different one does, since it
        // belongs to another attempt.
        const auto stored = store_->load(CredentialItem::accessToken);
        if (stored && *stored != accessToken)
            return;
    } catch (const std::exception&) {
        pairingLog().error("registration overtaken: access token unreadable, its items left in place");
        // Keeps the paired state as it is and only raises the mark for leftover credentials.
        setPaired(isPaired_, true);
        return;
    }
    // A second check for when the id is known: with the token matching but "d2" stored where this
    // attempt got "d1", everything stays.
    if (deviceId) {
        try {
            const auto stored = store_->load(CredentialItem::deviceId);
            if (stored && *stored != *deviceId)
                return;
        } catch (const std::exception&) {
            pairingLog().error("registration overtaken: device id unreadable, its items left in place");
            setPaired(isPaired_, true);
            return;
        }
    }
    deleteRegistrationItems();
}

void MenuBarModel::deleteRegistrationItems() {
    // Each item is deleted on its own, so one failure does not keep the rest. The identity is not
    // in the list: an overtaken attempt returns before registrationEnded persists it.
    for (const CredentialItem item :
         {CredentialItem::refreshToken, CredentialItem::accessToken, CredentialItem::deviceId,
          CredentialItem::deviceSecret, CredentialItem::orgId, CredentialItem::deviceRegisteredAt,
          CredentialItem::deviceLastSeenAt})
        deleteIgnoringFailure(*store_, item);
}

}  // namespace ruzovired
