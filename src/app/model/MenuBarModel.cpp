/*
 * Holds the state the menu bar application shows and hands the work to collaborators kept in
 * `parts_`. The constructor only composes them; `start` later refreshes the credentials and opens
 * the stack for a paired computer. Setters store a value with its change signal, and some then
 * tell a collaborator that depends on it. Calls that block on the notification server go to the
 * background executor, while work arriving from elsewhere is posted to the main one behind a
 * QPointer, so it is dropped once the model is gone.
 */
#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "auth/CredentialStore.h"
#include "auth/KeychainCredentialStore.h"
#include "auth/PKCEPairing.h"
#include "consent/AuthorizationStore.h"
#include "consent/ConsentStore.h"
#include "halo/avatar/AvatarImageCache.h"
#include "halo/timing/DispatchHaloDelayScheduler.h"
#include "library/model/MeetingsFeedMonitor.h"
#include "model/CentralModelFlows.h"
#include "model/MeetingPollerPolling.h"
#include "model/MessageBoxSignOutAlert.h"
#include "model/ModelComposition.h"
#include "model/Updater.h"
#include "model/account/ModelPairingPublication.h"
#include "model/account/ModelSignOut.h"
#include "model/arming/ArmingPass.h"
#include "model/arming/MeetingNudge.h"
#include "model/arming/MeetingPrompts.h"
#include "model/arming/ModelArmedStarts.h"
#include "model/arming/ModelArmingPass.h"
#include "model/arming/ModelMeetingNudge.h"
#include "model/arming/ModelMeetingPrompts.h"
#include "model/autostop/ModelAutoStop.h"
#include "model/autostop/PulseCallEndWatcher.h"
#include "model/checklist/ModelChecklistSurface.h"
#include "model/classification/ModelClassificationServices.h"
#include "model/decisions/ModelMeetingDecisions.h"
#include "model/folder/ModelCapturePipeline.h"
#include "model/halo/HaloEntryPoints.h"
#include "model/halo/ModelRecordingPill.h"
#include "model/halo/ModelSurfaceChoice.h"
#include "model/halo/ModelUnplannedCalls.h"
#include "model/halo/PulseUnplannedCallDetector.h"
#include "model/halo/RecordingPill.h"
#include "model/health/ModelRecordingHealth.h"
#include "model/library/ModelRecordedMeetings.h"
#include "model/menu/ModelStatusMenu.h"
#include "model/notices/ModelDesktopNotices.h"
#include "model/onboarding/FirstRunOnboarding.h"
#include "model/onboarding/ModelFirstRunOnboarding.h"
#include "model/owed/ModelOwedRequests.h"
#include "model/polling/ModelMeetingPolling.h"
#include "model/polling/ModelPollOutcomes.h"
#include "model/recording/ConsentGate.h"
#include "model/recording/ModelConsentGate.h"
#include "model/recording/ModelPermissionGrants.h"
#include "model/recording/ModelRecordingStart.h"
#include "model/recording/PermissionGrantsFlow.h"
#include "model/recording/RecordingStart.h"
#include "model/reminders/ModelReminderInputs.h"
#include "model/services/ModelServerStack.h"
#include "model/services/ServerStack.h"
#include "model/signin/ModelSignInCard.h"
#include "model/signin/ModelSignInProgress.h"
#include "model/signin/SignInCard.h"
#include "model/stopping/ModelRecordingStop.h"
#include "model/uploads/ModelUploadServices.h"
#include "notifications/decisions/MeetingDecisionStore.h"
#include "notifications/notes/NotesReadyGate.h"
#include "notifications/vocabulary/WithdrawNotesReady.h"
#include "recordings/ElectionLoop.h"
#include "settings/SettingsSplitWindowController.h"
#include "support/Executor.h"
#include "support/SerialQueue.h"
#include "support/SkippedHookLog.h"
#include "support/SystemLog.h"
#include "support/Url.h"

namespace ruzovired {

namespace {

const SystemLog& modelPairingLog() {
    static const SystemLog log("pairing");
    return log;
}

// Recording counts only when there is a meeting id, a session, and the session runs at this
// moment. An id alone or a session alone reports false.
void tellUpdaterWhetherRecording(const std::optional<std::string>& meetingId,
                                 const std::shared_ptr<CaptureSessionControl>& session) {
    if (const auto updater = Updater::shared())
        updater->recordingStateChanged(meetingId && session && session->isRunning());
}

// A write that has to stop reaches the flows on the main thread, however late it comes.
void installWriteFailureHook(MenuBarModel& model, const std::shared_ptr<Executor>& main,
                             CaptureSessionControl& session) {
    QPointer<MenuBarModel> self(&model);
    // The hook keeps the executor alive through its shared pointer but holds the model weakly. The
    // weak pointer is tested inside the posted task, because the model may go between the post and
    // the run.
    session.setOnWriteFailureStop([self, main](WriteStopReason reason) {
        main->post([self, reason] {
            if (self)
                self->flows().autoStopFullDiskRecording(reason);
        });
    });
}

// The window is the application's one Settings window; without it installed (a test build) none opens,
// which the Halo cannot tell from one that did.
bool presentSharedSettingsWindow(MenuBarModel& model) {
    if (const auto controller = SettingsSplitWindowController::shared())
        controller->present(model);
    return true;
}

}  // namespace

// `env_` is read from `deps_`, since `dependencies` has already been moved from. That needs
// `deps_` to be declared before `env_` in Parts, because members are initialised in declaration
// order.
MenuBarModel::Parts::Parts(const MenuBarModel& model, ModelDependencies dependencies)
    : deps_(std::move(dependencies)), flowMap_(model), env_(deps_.env) {
    // A window opener given in the dependencies wins; the shared window is only the default.
    if (!deps_.openSettingsWindow)
        deps_.openSettingsWindow = presentSharedSettingsWindow;
}

MenuBarModel::MenuBarModel(ModelDependencies dependencies, QObject* parent) : QObject(parent) {
    ModelComposition::compose(*this, std::move(dependencies));
}

// The keyring's answers take round trips to the Secret Service and the paired stack opens the
// store: the launch does this once the status item shows, not while building the model.
void MenuBarModel::start() {
    if (parts_->started_)
        return;
    // Set before the work below, so a second `start`, even one made from inside the refresh,
    // returns at once.
    parts_->started_ = true;
    parts_->credentials_->refresh();
    // Comes after the refresh because it reads `isPaired_` as the refresh leaves it.
    parts_->startStackIfPaired();
}

// Does nothing when unpaired, without an environment, or once a recording store exists, so a
// repeated call does not start the stack twice.
void MenuBarModel::Parts::startStackIfPaired() {
    if (isPaired_ && env_ && !stack_->recordingStore())
        stack_->startConsentAndCapture(*env_);
}

// A grant switched on in the sound or notification settings shows once the user comes back.
void MenuBarModel::applicationBecameActive() {
    parts_->credentials_->becameActive();
    parts_->deps_.flows->refreshNotificationAuthorization();
    parts_->deps_.flows->refreshPermissionGrants();
}

void MenuBarModel::refreshPermissionGrants() {
    parts_->deps_.flows->refreshPermissionGrants();
}

void MenuBarModel::attachEventLogFile(std::shared_ptr<RuzoviredEventLog> file) {
    // A null file changes nothing, and the grants are not logged either.
    if (!file)
        return;
    parts_->eventLog_->attach(std::move(file));
    parts_->grants_->logGrants();
}

// The notice blocks on the notification server: placed from a worker.
void MenuBarModel::announceFolderMoveAtQuit() {
    // Copies the hook, so the worker's task does not depend on the model's notices object to find
    // it.
    const auto place = parts_->desktopNotices_->hooks().placeFolderMoveNotice;
    if (hookInstalledOrLogged(place, "the notice of a folder move finishing"))
        parts_->deps_.background->post(place);
}

// Every notes-ready notice goes, pending or shown. Each question to the notification server blocks
// until it answers, so they are asked on a worker.
void MenuBarModel::withdrawNotesReadyNotifications() {
    // The task captures the placer alone and nothing of the model.
    if (const auto placer = parts_->desktopNotices_->hooks().placer)
        parts_->deps_.background->post([placer] { withdrawNotesReady(*placer); });
}

// Loads from the credential store at every call, with no copy kept here. Nothing comes back when
// there is no store or no identity in it.
std::optional<RuzoviredIdentity> MenuBarModel::signedInIdentity() const {
    return parts_->store_ ? RuzoviredIdentity::load(*parts_->store_) : std::nullopt;
}

// True means the link was accepted and queued for the main thread, not that pairing succeeded.
// False means it has another scheme or that there is no pairing to complete.
bool MenuBarModel::handleOpenURL(const std::string& url) {
    const auto parsed = Url::parse(url);
    const std::string scheme = parsed ? parsed->scheme() : std::string();
    const std::string host = parsed ? parsed->host() : std::string();
    // Only the scheme and host are written to the log, not the rest of the link. A URL that does
    // not parse logs both as empty and still goes on to the prefix test, which decides.
    modelPairingLog().notice("handleOpenURL: scheme=" + scheme + " host=" + host +
                             " pairing=" + (parts_->pairing_ ? "true" : "false"));
    // The scheme is compared as written: "ORVIK://…" is not ours.
    if (url.rfind("orvik:", 0) != 0)
        return false;
    if (!parts_->pairing_) {
        modelPairingLog().error("handleOpenURL: DROPPED — pairing is nil");
        return false;
    }
    // The completion runs later on the main thread, unless the model is gone by then.
    QPointer<MenuBarModel> self(this);
    parts_->deps_.mainExecutor->post([self, url] {
        if (self)
            self->flows().completePairing(url);
    });
    return true;
}

// The two flags change one after the other, so for a moment the new paired flag stands beside the
// old residue flag.
void MenuBarModel::Parts::setPaired(MenuBarModel& model, bool paired, bool residue) {
    publish(model, isPaired_, paired, &MenuBarModel::isPairedChanged);
    publish(model, hasResidualCredentials_, residue, &MenuBarModel::hasResidualCredentialsChanged);
}

MenuBarModel::~MenuBarModel() {
    // Nothing outlives the model that could call back into it: the poller and the signal end here.
    parts_->polling_.reset();
    // This runs in the destructor's body, while `parts_` and the gate inside it still exist.
    parts_->consentGate_->stopPreRoll();
}

std::filesystem::path MenuBarModel::meetingDecisionsURL() const {
    // An override of /tmp/x gives /tmp/x/meeting-decisions.json; without one the store's own
    // default applies.
    if (parts_->deps_.supportDirOverride)
        return *parts_->deps_.supportDirOverride / "meeting-decisions.json";
    return MeetingDecisionStore::defaultFileURL();
}

void MenuBarModel::setState(MenuBarState value) {
    publish(*this, parts_->state_, value, &MenuBarModel::stateChanged);
}
void MenuBarModel::setPanel(PanelState value) {
    publish(*this, panel_, std::move(value), &MenuBarModel::panelChanged);
    // Follows the store, so the pill is synced when the new panel is already in place. `setMeters`
    // keeps the same order.
    parts_->recordingPill_->syncLive();
}
void MenuBarModel::setMeters(std::optional<VUMeterReadings> value) {
    publish(*this, parts_->meters_, std::move(value), &MenuBarModel::metersChanged);
    parts_->recordingPill_->syncLive();
}
void MenuBarModel::setSignInPhase(SignInPhase value) {
    publish(*this, parts_->signInPhase_, std::move(value), &MenuBarModel::signInPhaseChanged);
}
void MenuBarModel::setLastError(std::optional<std::string> value) {
    publish(*this, parts_->lastError_, std::move(value), &MenuBarModel::lastErrorChanged);
}
void MenuBarModel::setSignOutConfirmShown(bool value) {
    publish(*this, parts_->signOutConfirmShown_, value, &MenuBarModel::signOutConfirmShownChanged);
}
void MenuBarModel::setMeetings(MeetingListState value) {
    publish(*this, parts_->meetings_, std::move(value), &MenuBarModel::meetingsChanged);
}
void MenuBarModel::setPromotedMeetingId(std::optional<std::string> value) {
    if (parts_->promotedMeetingId_ == value)
        return;
    // The snapshot gets its copy first, because the next line moves the value away. Code on other
    // threads reads the promoted meeting from that snapshot.
    parts_->haloCallSnapshot_->setPromoted(value);
    publish(*this, parts_->promotedMeetingId_, std::move(value), &MenuBarModel::promotedMeetingIdChanged);
}
void MenuBarModel::setShowElapsed(bool value) {
    publish(*this, parts_->showElapsed_, value, &MenuBarModel::showElapsedChanged);
}
void MenuBarModel::setStartingMeetingId(std::optional<std::string> value) {
    publish(*this, parts_->startingMeetingId_, std::move(value), &MenuBarModel::startingMeetingIdChanged);
}
void MenuBarModel::setPendingAutoStopDeadline(std::optional<Instant> value) {
    publish(*this, parts_->pendingAutoStopDeadline_, value, &MenuBarModel::pendingAutoStopDeadlineChanged);
}
void MenuBarModel::setPendingUploads(PendingUploadSummary value) {
    publish(*this, parts_->pendingUploads_, std::move(value), &MenuBarModel::pendingUploadsChanged);
}
void MenuBarModel::setPendingClassification(std::shared_ptr<ClassifyCard> value) {
    publish(*this, parts_->pendingClassification_, std::move(value),
            &MenuBarModel::pendingClassificationChanged);
}
void MenuBarModel::setHaloSurface(std::optional<HaloSurface> value) {
    // The new surface is stored before anyone is told, and the old one is kept so the surface
    // choice can compare the two. Nothing tests for equality here, so setting the same surface
    // again still informs both collaborators and emits the signal.
    std::optional<HaloSurface> previous = std::exchange(haloSurface_, std::move(value));
    parts_->surfaceChoice_->surfaceDidChange(previous, haloSurface_);
    parts_->unplannedCalls_->surfaceDidChange(haloSurface_);
    emit haloSurfaceChanged();
}
void MenuBarModel::setSignOutPendingCount(std::optional<int> value) {
    publish(*this, parts_->signOutPendingCount_, value, &MenuBarModel::signOutPendingCountChanged);
}
void MenuBarModel::setSessionExpired(bool value) {
    publish(*this, parts_->sessionExpired_, value, &MenuBarModel::sessionExpiredChanged);
}
// Made at the first notice: a model that never places one (a snapshot scene's) starts no thread.
Executor& MenuBarModel::Parts::noticeQueue() {
    // A queue given in the dependencies is used as it is. One made here is kept in `deps_`, so
    // later notices go through the same queue.
    if (!deps_.noticeQueue)
        deps_.noticeQueue = std::make_shared<SerialQueue>("notices");
    return *deps_.noticeQueue;
}

// An equal value still re-syncs the gate: the card may have been closed or replaced meanwhile.
void MenuBarModel::setPendingConsent(std::optional<RuzoviredMeeting> value) {
    publish(*this, parts_->pendingConsent_, std::move(value), &MenuBarModel::pendingConsentChanged);
    // Also runs when the value is cleared, so the gate hears of a consent that ended as well as of
    // a new one.
    parts_->consentGate_->pendingConsentChanged();
}
void MenuBarModel::setMicrophoneGranted(bool value) {
    publish(*this, parts_->microphoneGranted_, value, &MenuBarModel::microphoneGrantedChanged);
}
void MenuBarModel::setSystemAudioGranted(bool value) {
    publish(*this, parts_->systemAudioGranted_, value, &MenuBarModel::systemAudioGrantedChanged);
}
void MenuBarModel::setSystemAudioAuthorization(AudioCaptureAuthorization value) {
    publish(*this, parts_->systemAudioAuthorization_, value, &MenuBarModel::systemAudioAuthorizationChanged);
}
void MenuBarModel::setNotificationsGranted(bool value) {
    publish(*this, parts_->notificationsGranted_, value, &MenuBarModel::notificationsGrantedChanged);
}

void MenuBarModel::setUnsendableNotice(std::optional<LibraryRow> value) {
    publish(*this, parts_->unsendableNotice_, std::move(value), &MenuBarModel::unsendableNoticeChanged);
}

// Needs `halo_` to be set already; the pointer is not tested.
HaloModel& MenuBarModel::halo() const {
    return *halo_;
}

StatusMenuFlow& MenuBarModel::statusMenu() const {
    return *parts_->statusMenu_;
}

void MenuBarModel::openURL(const std::string& url) const {
    parts_->deps_.openURL(url);
}

void MenuBarModel::showHaloStopCard() {
    // The hook is empty without the Halo, and calling an empty std::function would throw.
    if (!parts_->haloShowStopCard_) {
        modelPairingLog().notice("halo: no stop card without the Halo");
        return;
    }
    parts_->haloShowStopCard_();
}

void MenuBarModel::setRecordingSession(std::shared_ptr<CaptureSessionControl> session) {
    // The snapshot holds the session weakly, so `recordingSession_` below is the model's owning
    // reference. A null session clears both.
    parts_->haloCallSnapshot_->setSession(session);
    // The failure hook goes in before the session is stored, and a null session has nothing to
    // hook.
    if (session)
        installWriteFailureHook(*this, parts_->deps_.mainExecutor, *session);
    parts_->recordingSession_ = std::move(session);
    // The session and the meeting id are set by separate calls, so each reports to the updater.
    // Session first gives false while the id is missing, then true from `setRecordingMeetingId` if
    // the session is running by then.
    tellUpdaterWhetherRecording(parts_->recordingMeetingId_, parts_->recordingSession_);
}

void MenuBarModel::setRecordingMeetingId(std::optional<std::string> value) {
    parts_->recordingMeetingId_ = std::move(value);
    tellUpdaterWhetherRecording(parts_->recordingMeetingId_, parts_->recordingSession_);
}

void MenuBarModel::stopRecording(CaptureStopReason reason) {
    parts_->deps_.flows->stopRecording(reason);
}

void MenuBarModel::finishPendingAutoStop() {
    parts_->deps_.flows->finishPendingAutoStop();
}

double MenuBarModel::pollClockSkew() const {
    return parts_->armingPass_->pollClockSkew();
}

// Returns a pointer into `lastPolledMeetings_`, or null when no meeting has the id. It holds only
// until that list changes, so copy the meeting to keep it longer.
const RuzoviredMeeting* MenuBarModel::Parts::polledMeeting(const std::string& meetingExternalId) const {
    const auto found = std::find_if(
        lastPolledMeetings_.begin(), lastPolledMeetings_.end(),
        [&](const RuzoviredMeeting& meeting) { return meeting.externalId == meetingExternalId; });
    return found == lastPolledMeetings_.end() ? nullptr : &*found;
}

// A stored skip counts as skipped even before the rows are shaped again.
std::optional<UpcomingMeetingRow> MenuBarModel::Parts::nextMeetingRow() const {
    // Decisions are looked up by meeting id while the rows are searched, which is how a skip newer
    // than the rows is noticed.
    auto& decisions = armingPass_->consentDecisions();
    const auto rows = meetings_.rows();
    const auto next = std::find_if(rows.begin(), rows.end(), [&decisions](const UpcomingMeetingRow& row) {
        // Rows already marked skipped or recorded are passed over without asking the store.
        if (row.isSkipped || row.isRecorded)
            return false;
        const auto decision = decisions.decision(row.meetingExternalId);
        // Only a stored skip rules a row out; no decision, or any other outcome, leaves it
        // eligible. With A recorded, B skipped in the store and C undecided, the answer is C.
        return !decision || decision->outcome != ConsentOutcome::skip;
    });
    // The row is copied out, because `rows` is local and ends with this call.
    return next == rows.end() ? std::nullopt : std::optional(*next);
}

}  // namespace ruzovired
