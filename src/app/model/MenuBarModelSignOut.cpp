#include "auth/DeviceSignOut.h"
#include "auth/PKCEPairing.h"
#include "auth/SignOutError.h"
#include "consent/AdhocOwedStore.h"
#include "consent/AuthorizationStore.h"
#include "consent/ConsentStore.h"
#include "consent/DiscardMarkOwedStore.h"
#include "consent/FirstRunState.h"
#include "consent/RevocationOwedStore.h"
#include "halo/avatar/AvatarImageCache.h"
#include "meetings/feed/MeetingCache.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "model/MessageBoxSignOutAlert.h"
#include "notifications/decisions/MeetingDecisionStore.h"
#include "notifications/notes/NotesReadyGate.h"
#include "notifications/vocabulary/NotificationPlacing.h"
#include "notifications/vocabulary/WithdrawNotesReady.h"
#include "support/Executor.h"
#include "support/SystemLog.h"
#include "support/Url.h"

namespace ruzovired {

namespace {

const SystemLog& signOutLog() {
    static const SystemLog log("pairing");
    return log;
}

}  // namespace

void MenuBarModel::requestSignOutFromMenu() {
    std::optional<int> pending;
    if (recordingStore_) {
        try {
            const auto summary = PendingUploadSummary::compute(recordingStore_->list().items, deps_.now());
            pending = static_cast<int>(summary.queued + summary.failed);
        } catch (const std::exception&) {
            pending.reset();
        }
    }
    const auto alert = SignOutAlert::forPendingCount(pending);
    const bool confirmed =
        signOutAlertPresenter ? signOutAlertPresenter(alert) : MessageBoxSignOutAlert::run(alert);
    if (confirmed)
        confirmSignOut();
}

// The recording stops inside `perform`, before any credential is deleted. A sign-out whose deletion
// failed leaves the workspace's stack running as it was (the computer is still paired); only the
// screens go back to their resting state.
void MenuBarModel::confirmSignOut() {
    setSignOutConfirmShown(false);
    DeviceSignOut signOut(store_, [session = recordingSession_] {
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
        setLastError(error.userMessage());
    } catch (const std::exception& error) {
        setLastError("Sign-out did not complete: " + std::string(error.what()));
    }
    if (signedOut)
        signOutTeardown();
    signOutReset(signedOut);
}

void MenuBarModel::signOutTeardown() {
    stopCapturePipeline();
    deps_.flows->resetPreMeetingReminders();
    clearServerClients();
    haloCallSnapshot_->setSession(nullptr);
    recordingSession_.reset();
    if (consentStore_) {
        try {
            consentStore_->deleteAll();
        } catch (const std::exception&) {
            // Left for the next sign-out; nothing here depends on it.
        }
        consentStore_.reset();
    }
    removeAvatars();
    try {
        const auto root = stateRoot();
        AdhocOwedStore(root / "adhoc-owed.json").deleteAll();
        RevocationOwedStore(root / "revocation-owed.json").deleteAll();
        DiscardMarkOwedStore(root / "discard-mark-owed.json").deleteAll();
    } catch (const std::exception&) {
        // The state root could not be resolved: the owed files stay where they are.
    }
    if (authorizations_) {
        authorizations_->deleteAll();
        authorizations_.reset();
    }
    setPendingConsent(std::nullopt);
    setPendingClassification(nullptr);
    deps_.flows->syncHaloClassify();
    killSwitchDisabled_ = false;
    killSwitch_ = KillSwitchState{};
    killSwitchMirror_.reset();
    if (deps_.defaults)
        FirstRunState(*deps_.defaults).reset();
    setLastError(std::nullopt);
}

void MenuBarModel::signOutReset(bool signedOut) {
    if (signedOut)
        cancelArmedStarts();
    setRecordingMeetingId(std::nullopt);
    deps_.flows->clearConsentSurfaces();
    setState(MenuBarState::idle);
    setMeetings(MeetingListState::notCheckedYet());
    // A sign-out that did not finish keeps the computer paired: its notes may still be announced,
    // and its notifications, decisions and cached meetings stay with it.
    if (signedOut && notesReadyGate_)
        notesReadyGate_->close();
    if (signedOut && deps_.flows->hasNotificationCoordinator()) {
        postToMain([](MenuBarModel& model) { model.deps_.flows->withdrawAllMeetingNotifications(); });
        postToMain([](MenuBarModel& model) { model.deps_.flows->withdrawNotesReadyNotifications(); });
    }
    if (signedOut) {
        try {
            MeetingDecisionStore(meetingDecisionsURL()).deleteAll();
        } catch (const std::exception&) {
            // No decision file to be had.
        }
        try {
            MeetingCache(stateRoot() / "meetings-cache.json").deleteFile();
        } catch (const std::exception&) {
            // No state root to be had.
        }
    }
    if (pairing_)
        pairing_->forgetPendingAttempt();
    pendingOrgId_ = env_ ? env_->defaultOrgId() : std::nullopt;
    refreshCredentialPresence();
}

// Every notes-ready notice goes, pending or shown. Each question to the notification server blocks
// until it answers, so they are asked on a worker.
void MenuBarModel::withdrawNotesReadyNotifications() {
    if (const auto placer = notices_.placer)
        deps_.background->post([placer] { withdrawNotesReady(*placer); });
}

// The next user's avatar must not be drawn from the last one's files.
void MenuBarModel::removeAvatars() {
    if (deps_.removeAvatars) {
        deps_.removeAvatars();
    } else {
        AvatarImageCache::shared().removeAll();
    }
}

bool MenuBarModel::handleOpenURL(const std::string& url) {
    const auto parsed = Url::parse(url);
    const std::string scheme = parsed ? parsed->scheme() : std::string();
    const std::string host = parsed ? parsed->host() : std::string();
    signOutLog().notice("handleOpenURL: scheme=" + scheme + " host=" + host +
                        " pairing=" + (pairing_ ? "true" : "false"));
    // The scheme is compared as written: "ORVIK://…" is not ours.
    if (url.rfind("orvik:", 0) != 0)
        return false;
    if (!pairing_) {
        signOutLog().error("handleOpenURL: DROPPED — pairing is nil");
        return false;
    }
    postToMain([url](MenuBarModel& model) { model.deps_.flows->completePairing(url); });
    return true;
}

}  // namespace ruzovired
