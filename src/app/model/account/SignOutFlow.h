#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "model/SignOutAlert.h"

namespace ruzovired {

class CentralModelFlows;
class CredentialStore;
class Executor;
class SignOutModel;
class UserDefaults;

// Signing this computer out: the confirmation (warning about recordings that would never upload),
// then the recording stopped before any credential is deleted, the keyring emptied, and only once
// that succeeded the workspace's stack, ledgers, owed requests, avatars, decisions, cached meetings
// and notifications removed. A deletion that failed leaves the workspace as it was (the computer is
// still paired) and says so in `lastError`; either way the screens go back to rest and the pairing
// is read again. Lives on the main thread, owned through a shared pointer by the central model; the
// notification withdrawals posted after a sign-out do nothing once the flow is gone. Throws
// std::invalid_argument without the main executor, the model's operations, the keyring store, the
// clock, the alert presenter or the avatar removal; past that it never throws.
class SignOutFlow final : public std::enable_shared_from_this<SignOutFlow> {
  public:
    using Instant = std::chrono::system_clock::time_point;
    // Shows the confirmation and answers whether the user confirmed.
    using PresentAlert = std::function<bool(const SignOutAlert&)>;
    struct Dependencies {
        std::shared_ptr<Executor> mainExecutor;
        // Resets the reminders, takes the consent cards away and withdraws the notifications.
        std::shared_ptr<CentralModelFlows> flows;
        std::shared_ptr<CredentialStore> store;
        // Nothing: no first run to start over.
        std::shared_ptr<UserDefaults> defaults;
        std::function<Instant()> now;
        PresentAlert presentAlert;
        // Empties the avatar cache, so that the next user's picture is not drawn from the last one's.
        std::function<void()> removeAvatars;
    };

    // The model must outlive the flow.
    SignOutFlow(Dependencies dependencies, SignOutModel& model);

    // Asks first, with the count of recordings waiting to upload.
    void requestFromMenu();
    // Signs out without asking.
    void confirm();

  private:
    void tearDown();
    void deleteOwedRequests();
    void returnToRest(bool signedOut);
    void forgetWorkspaceFiles();

    Dependencies deps_;
    SignOutModel& model_;
};

}  // namespace ruzovired
