#include "model/account/SignOutFlow.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include "auth/DeviceSignOut.h"
#include "auth/SignOutError.h"
#include "consent/AdhocOwedStore.h"
#include "consent/DiscardMarkOwedStore.h"
#include "consent/FirstRunState.h"
#include "consent/RevocationOwedStore.h"
#include "meetings/feed/MeetingCache.h"
#include "model/CaptureSessionControl.h"
#include "model/CentralModelFlows.h"
#include "model/RequiredCollaborator.h"
#include "model/account/SignOutModel.h"
#include "notifications/decisions/MeetingDecisionStore.h"
#include "storage/RecordingStore.h"
#include "support/Executor.h"
#include "upload/PendingUploadSummary.h"

namespace ruzovired {

namespace {

// Nothing when the recordings cannot be counted: the alert then says so.
std::optional<int> pendingUploadCount(const std::shared_ptr<RecordingStore>& store,
                                      SignOutFlow::Instant now) {
    if (!store)
        return std::nullopt;
    try {
        const auto summary = PendingUploadSummary::compute(store->list().items, now);
        return static_cast<int>(summary.queued + summary.failed);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

SignOutFlow::SignOutFlow(Dependencies dependencies, SignOutModel& model)
    : deps_(std::move(dependencies)), model_(model) {
    requireCollaborator("SignOutFlow", deps_.mainExecutor, "a main executor");
    requireCollaborator("SignOutFlow", deps_.flows, "the model's operations");
    requireCollaborator("SignOutFlow", deps_.store, "a credential store");
    requireCollaborator("SignOutFlow", deps_.now, "a clock");
    requireCollaborator("SignOutFlow", deps_.presentAlert, "an alert presenter");
    requireCollaborator("SignOutFlow", deps_.removeAvatars, "the avatar removal");
}

void SignOutFlow::requestFromMenu() {
    const auto alert =
        SignOutAlert::forPendingCount(pendingUploadCount(model_.recordingStore(), deps_.now()));
    if (deps_.presentAlert(alert))
        confirm();
}

// The recording stops inside `perform`, before any credential is deleted. A sign-out whose deletion
// failed leaves the workspace's stack running as it was (the computer is still paired); only the
// screens go back to their resting state.
void SignOutFlow::confirm() {
    model_.setSignOutConfirmShown(false);
    DeviceSignOut signOut(deps_.store, [session = model_.recordingSession()] {
        if (session) {
            try {
                session->stop(CaptureStopReason::signedOut);
            } catch (const std::exception&) {
                // The sign-out goes on without the recording.
            }
        }
    });
    bool signedOut = false;
    try {
        signOut.perform();
        signedOut = true;
    } catch (const SignOutError& error) {
        model_.setLastError(error.userMessage());
    } catch (const std::exception& error) {
        model_.setLastError("Sign-out did not complete: " + std::string(error.what()));
    }
    if (signedOut)
        tearDown();
    returnToRest(signedOut);
}

void SignOutFlow::tearDown() {
    model_.dropWorkspaceStack();
    model_.forgetConsentStore();
    deps_.removeAvatars();
    deleteOwedRequests();
    model_.forgetAuthorizations();
    model_.clearWorkspaceCards();
    if (deps_.defaults)
        FirstRunState(*deps_.defaults).reset();
    model_.setLastError(std::nullopt);
}

void SignOutFlow::deleteOwedRequests() {
    try {
        const auto root = model_.stateRoot();
        AdhocOwedStore(root / "adhoc-owed.json").deleteAll();
        RevocationOwedStore(root / "revocation-owed.json").deleteAll();
        DiscardMarkOwedStore(root / "discard-mark-owed.json").deleteAll();
    } catch (const std::exception&) {
        // The state root could not be resolved: the owed files stay where they are.
    }
}

// A sign-out that did not finish keeps the computer paired: its notes may still be announced, and
// its notifications, decisions and cached meetings stay with it.
void SignOutFlow::returnToRest(bool signedOut) {
    model_.returnToRest(signedOut);
    if (signedOut && deps_.flows->hasNotificationCoordinator()) {
        deps_.mainExecutor->post([flow = weak_from_this()] {
            if (const auto self = flow.lock())
                self->deps_.flows->withdrawAllMeetingNotifications();
        });
        deps_.mainExecutor->post([flow = weak_from_this()] {
            if (const auto self = flow.lock())
                self->deps_.flows->withdrawNotesReadyNotifications();
        });
    }
    if (signedOut)
        forgetWorkspaceFiles();
    model_.forgetSignInAttempt();
    model_.refreshCredentialPresence();
}

void SignOutFlow::forgetWorkspaceFiles() {
    try {
        MeetingDecisionStore(model_.meetingDecisionsFile()).deleteAll();
    } catch (const std::exception&) {
        // No decision file to be had.
    }
    try {
        MeetingCache(model_.stateRoot() / "meetings-cache.json").deleteFile();
    } catch (const std::exception&) {
        // No state root to be had.
    }
}

}  // namespace ruzovired
