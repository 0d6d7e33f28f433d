#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "auth/OrgDirectory.h"
#include "auth/PKCEPairing.h"
#include "auth/PairingOutcome.h"
#include "auth/RuzoviredIdentity.h"
#include "auth/RuzoviredOrg.h"
#include "configuration/AppEnvironment.h"

namespace ruzovired {

class CredentialStore;
class Executor;
class HTTPTransport;
class SignInProgress;

// The browser sign-in: an attempt begun in the browser (its page opened again, offered as a link to
// copy for as long as it waits, abandoned by the user or after 300 s), its callback exchanged for tokens,
// the workspace chosen (the pinned one, the only one, or the user's pick) and this computer
// registered in it. Any page can open an orvik:// link: one that is not the waiting attempt's own
// callback is refused and ends nothing, the waiting card only saying that a link was refused. Every step
// after a wait on a worker first asks whether a newer attempt or a Cancel overtook its own, and an overtaken
// one takes away only what it stored itself. Lives on the main thread, owned through a shared pointer by the
// central model; a step ending after the flow is gone does nothing. Throws std::invalid_argument without
// either executor, the keyring store or the page opener; past that it never throws: failures are logged and
// published as the sign-in's error.
class BrowserSignIn final : public std::enable_shared_from_this<BrowserSignIn> {
  public:
    // Opens the sign-in page; `failed` runs on the main thread when no browser opened.
    using OpenPage = std::function<void(const std::string& url, std::function<void()> failed)>;
    // Runs `action` on the main thread after the seconds unless the returned cancel was called.
    using ScheduleAfter = std::function<std::function<void()>(double seconds, std::function<void()> action)>;
    struct Dependencies {
        std::shared_ptr<Executor> mainExecutor;
        std::shared_ptr<Executor> background;
        std::shared_ptr<CredentialStore> store;
        // Nothing: no configuration, so no sign-in can finish.
        std::optional<AppEnvironment> env;
        // Nothing: the sign-in is not configured.
        std::shared_ptr<PKCEPairing> pairing;
        OpenPage openPage;
        // The attempt's end after 300 s; nothing: an attempt waits for its callback without end.
        ScheduleAfter scheduleAfter;
        // The workspace list's and the registration's transport; nothing: a plain one, made at the
        // first use.
        std::shared_ptr<HTTPTransport> transport;
        // This computer's name and the application's version; nothing, or nothing answered: unknown.
        std::function<std::optional<std::string>()> deviceName;
        std::function<std::optional<std::string>()> appVersion;
    };
    static constexpr double timeoutSeconds = 300;

    // The progress must outlive the flow.
    BrowserSignIn(Dependencies dependencies, SignInProgress& progress);

    // The browser gets a new attempt's authorize page; an earlier attempt ends.
    void begin();
    // The live attempt's page, once more.
    void reopen();
    void cancel();
    void timedOut();
    // The waiting attempt's page, for the user to copy into a browser: an opener that answered
    // may still have shown no browser.
    std::optional<std::string> offeredLink() const;
    // The opener told that no browser opened for the waiting attempt.
    bool browserDidNotOpen() const;
    // The URL the browser handed back, taken to a registered device.
    void complete(const std::string& url);
    // The link the browser ended on, pasted by the user: handed on as an opened URL would be.
    void finishWithPastedLink(const std::string& text);
    // The user's pick in the workspace list.
    void selectOrg(const RuzoviredOrg& org);

    int generation() const { return generation_; }
    const std::optional<std::string>& pendingAuthorizeURL() const { return pendingAuthorizeURL_; }
    // The workspace the sign-in goes into, once known.
    const std::optional<std::string>& workspaceName() const { return workspaceName_; }

  private:
    void openPage(const std::string& url);
    void browserDidNotOpen(int generation);
    void endPending();
    void fail(std::string sentence);
    bool overtaken(int generation) const;
    void exchanged(const PKCEPairing::CallbackResult& result, int generation);
    void refusedLink();
    void fetchDirectory(const std::string& accessToken, const AppEnvironment& env, int generation);
    void directoryFetched(const OrgDirectory::DirectoryResult& result, const std::string& accessToken,
                          const AppEnvironment& env, int generation);
    // Registers this computer in one workspace and finishes the sign-in.
    void registerDevice(const std::string& orgId, const std::string& accessToken, const AppEnvironment& env,
                        int generation);
    void registrationEnded(const PairingOutcome& outcome, const std::optional<RuzoviredIdentity>& identity,
                           const std::string& accessToken, int generation);
    void discardOvertakenTokens(const std::string& accessToken);
    void discardOvertakenRegistration(const std::string& accessToken,
                                      const std::optional<std::string>& deviceId);
    void deletePairingTokens();
    void deleteRegistrationItems();
    std::shared_ptr<HTTPTransport> transport();
    // Runs `then` on the main thread once `work` ended on a worker, unless the flow is gone by then.
    template <typename Result>
    void onWorker(std::function<Result()> work, std::function<void(BrowserSignIn&, Result)> then);

    Dependencies deps_;
    SignInProgress& progress_;
    int generation_ = 0;
    bool browserFailed_ = false;
    bool linkRefused_ = false;
    bool selectInFlight_ = false;
    std::optional<std::string> pendingAuthorizeURL_;
    std::function<void()> cancelTimeout_;
    std::optional<std::string> workspaceName_;
    std::optional<RuzoviredIdentity> pendingIdentity_;
};

}  // namespace ruzovired
