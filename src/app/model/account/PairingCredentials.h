#pragma once

#include <functional>
#include <memory>

#include "configuration/AppEnvironment.h"

namespace ruzovired {

class CredentialStore;
class PairingPublication;
class RuzoviredEventLog;
class TokenRefresher;

// The keyring's side of the account: whether this computer is paired, read from the stored items
// (a keyring that refuses to answer leaves it unknown and is read again every 30 s and on
// activation), and the token refresher of the current build, shared by its API clients and the
// renewal ahead of a meeting. Lives on the main thread, owned through a shared pointer by the
// central model; a retry firing after the flow is gone does nothing. Throws std::invalid_argument
// without the keyring store or the event log; past that it never throws: keyring failures are
// logged.
class PairingCredentials final : public std::enable_shared_from_this<PairingCredentials> {
  public:
    // Runs `action` on the main thread after `seconds` unless the returned cancel was called first.
    using ScheduleAfter = std::function<std::function<void()>(double seconds, std::function<void()> action)>;
    // The refresher records each exchange's outcome in the given event log.
    using MakeTokenRefresher = std::function<std::shared_ptr<TokenRefresher>(
        const AppEnvironment&, std::shared_ptr<CredentialStore> store,
        std::shared_ptr<RuzoviredEventLog> eventLog)>;
    struct Dependencies {
        std::shared_ptr<CredentialStore> store;
        // Where each build's refresher records its exchanges: the model's event log.
        std::shared_ptr<RuzoviredEventLog> eventLog;
        // Nothing: the retry is logged as skipped and the keyring is read again on activation only.
        ScheduleAfter scheduleAfter;
        // Nothing: a build is logged as having no refresher; its clients go without one and the
        // last build's renewal stays.
        MakeTokenRefresher makeTokenRefresher;
    };
    // How often an unreadable keyring is read again.
    static constexpr double retrySeconds = 30;

    // The publication must outlive the flow.
    PairingCredentials(Dependencies dependencies, PairingPublication& publication);
    ~PairingCredentials();
    PairingCredentials(const PairingCredentials&) = delete;
    PairingCredentials& operator=(const PairingCredentials&) = delete;

    // Reads the pairing from the keyring and publishes it.
    void refresh();
    // Reads the keyring again only while it could not be read.
    void becameActive();
    bool unreadable() const { return unreadable_; }

    // The refresher of a new build; it replaces the last build's, which a sign-out leaves in place.
    std::shared_ptr<TokenRefresher> makeRefresher(const AppEnvironment& env);
    // A forced refresh of the access token that joins one in flight; blocks; throws what the
    // refresher throws. Nothing before the first build. Callable from any thread.
    std::function<void()> refreshAhead() const;

  private:
    void keyringRefused();
    void scheduleRetry();
    void cancelRetry();

    Dependencies deps_;
    PairingPublication& publication_;
    bool unreadable_ = false;
    std::function<void()> cancelRetry_;
    std::shared_ptr<TokenRefresher> refresher_;
};

}  // namespace ruzovired
