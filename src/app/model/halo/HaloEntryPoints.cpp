/*
 * Turns the Halo panel's reads and button presses into calls on the central model, so the cards
 * need not know which flow does the work. Reads return the model's published values, and most
 * actions go through flowMap() to one flow. Hooks are handed on to the model or its flows, except
 * the settings hook, whose connection is held here because it must be cut before another is
 * installed. A few methods decide something themselves: which meeting is next, whether a press
 * pauses or resumes, and whether the surface on show may be cleared.
 */
#include "model/halo/HaloEntryPoints.h"

#include <QPointer>
#include <algorithm>

#include "halo/cards/classify/ClassifyCard.h"
#include "model/CaptureSessionControl.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "model/account/SignOutFlow.h"
#include "model/arming/MeetingNudge.h"
#include "model/halo/RecordingPill.h"
#include "model/library/RecordedMeetings.h"
#include "model/notices/DesktopNotices.h"
#include "model/onboarding/FirstRunOnboarding.h"
#include "model/recording/ConsentGate.h"
#include "model/recording/PermissionGrantsFlow.h"
#include "model/signin/SignInCard.h"
#include "support/SystemLog.h"

namespace ruzovired {
namespace {

// Built on the first refused retry and kept for the life of the process, so later refusals share
// one log.
const SystemLog& haloRetryLog() {
    static const SystemLog log("pairing");
    return log;
}

}  // namespace

std::optional<HaloSurface> HaloEntryPoints::haloSurface() const {
    return model_.haloSurface();
}

// The connection ends with the context object or the model, whichever goes first, or when the
// caller disconnects the returned handle.
QMetaObject::Connection HaloEntryPoints::observeHaloSurface(QObject* context, SurfaceObserver observer) {
    // Called once at once, so the observer starts from the current surface and not from the next
    // change. This must precede the connect, which moves the observer away.
    observer(model_.haloSurface());
    // The lambda asks the model again on each signal, so the observer gets the surface as it
    // stands when the lambda runs.
    return QObject::connect(
        &model_, &MenuBarModel::haloSurfaceChanged, context,
        [model = &model_, observer = std::move(observer)] { observer(model->haloSurface()); });
}

// Hands out a reference into the pill's own live values, so the caller must not keep it beyond the
// pill.
HaloLiveValues& HaloEntryPoints::haloLive() {
    return model_.flowMap().recordingPill().live();
}

// pauseRecordingSession asks this same switch, so a press does nothing while it is off.
bool HaloEntryPoints::haloPauseEnabled() const {
    return ModelInternals::of(model_).haloPauseEnabled_;
}

PanelState HaloEntryPoints::panel() const {
    return model_.panel();
}

void HaloEntryPoints::setMayShowStuckCard(std::function<bool(const Uuid& recordingId, Instant now)> hook) {
    model_.flowMap().haloSurfaceChoice().setMayShowStuckCard(std::move(hook));
}

// Installing a hook replaces the former one, and an empty hook only removes it. The connection has
// no context object, so whatever the hook captures must stay alive until another hook, or an empty
// one, is installed.
void HaloEntryPoints::setHaloSettingsDidChange(std::function<void(const RuzoviredSettings&)> hook) {
    // Without this, each install would add a listener and one settings change would run old and
    // new hooks alike. On the first call the handle is empty and the disconnect does nothing.
    QObject::disconnect(settingsConnection_);
    // An empty std::function throws when called, so it is never connected.
    if (hook)
        settingsConnection_ = QObject::connect(&model_, &MenuBarModel::settingsChanged, std::move(hook));
}

void HaloEntryPoints::setShowHaloStopCard(std::function<void()> hook) {
    ModelInternals::of(model_).haloShowStopCard_ = std::move(hook);
}

void HaloEntryPoints::setOnRecordingAutoStopped(std::function<void(const RecordingAutoStop&)> hook) {
    model_.flowMap().autoStop().setOnAutoStopped(std::move(hook));
}

void HaloEntryPoints::setOnAutoStopSettled(
    std::function<void(const RecordingAutoStop&, const AutoStopOutcome&)> hook) {
    model_.flowMap().autoStop().setOnSettled(std::move(hook));
}

void HaloEntryPoints::setSettingsPane(SettingsPane pane) {
    model_.setSettingsPane(std::optional<SettingsPane>(pane));
}

// The window is opened by a dependency that is given the model, and its answer is passed back
// unchanged.
bool HaloEntryPoints::presentSettingsWindow() {
    return ModelInternals::of(model_).deps_.openSettingsWindow(model_);
}

std::optional<Url> HaloEntryPoints::apiBaseURL() const {
    return model_.apiBaseURL();
}

void HaloEntryPoints::openURL(const Url& url) {
    model_.openURL(url.string());
}

// The first meeting of the list that is neither skipped nor recorded, as the status menu names it.
std::optional<std::string> HaloEntryPoints::nextMeetingExternalId() const {
    // Kept in a local so that begin, end and the iterator found all belong to one vector, even if
    // rows() returns a fresh one on each call.
    const std::vector<UpcomingMeetingRow> rows = model_.meetings().rows();
    // The list's own order decides, with no comparison of times here. With rows A skipped, B
    // recorded, C and D neither, the search stops at C and D is not looked at.
    const auto next = std::find_if(rows.begin(), rows.end(), [](const UpcomingMeetingRow& row) {
        return !row.isSkipped && !row.isRecorded;
    });
    // Reached for an empty list as well as for one whose rows are all skipped or recorded. The end
    // iterator must not be dereferenced.
    if (next == rows.end())
        return std::nullopt;
    return next->meetingExternalId;
}

// The pill has one button for both ways: a press while paused resumes. A recording an automatic
// stop holds paused is left to that stop's undo, which also ends its countdown.
void HaloEntryPoints::pauseRecordingSession() {
    const auto& session = model_.recordingSession();
    // The session is tested before isPaused() is asked, since there may be none.
    if (!haloPauseEnabled() || !session)
        return;
    // A session that is not paused is paused whether or not an automatic stop is pending. The
    // pending stop matters only on the way back: paused without one resumes, paused with one stays
    // as it is.
    if (!session->isPaused()) {
        session->pause();
    } else if (!model_.pendingAutoStop()) {
        session->resume();
    }
}

// No waiting card counts as one that cannot be saved.
bool HaloEntryPoints::pendingClassificationCanSave() const {
    const auto& card = model_.pendingClassification();
    return card && card->canSave();
}

// Hands the model a null card directly, whereas saveClassification and
// confirmDiscardClassification go through the ad-hoc classification flow.
void HaloEntryPoints::clearPendingClassification() {
    model_.setPendingClassification(nullptr);
}

// Does nothing when no card is waiting, so a late call from a closing card is harmless.
void HaloEntryPoints::setPendingDiscardConfirmShown(bool shown) {
    if (const auto& card = model_.pendingClassification())
        card->setDiscardConfirmShown(shown);
}

// Reads the card the caller passes, which need not be the one the model holds as pending.
// classifyIsUntouched does the same.
bool HaloEntryPoints::classifyDiscardConfirmShown(const ClassifyCard& card) const {
    return card.discardConfirmShown();
}

bool HaloEntryPoints::classifyIsUntouched(const ClassifyCard& card) const {
    return card.isUntouched();
}

// Unlike observeHaloSurface, this makes no first call, so the caller must read the card's state
// itself. The connection ends when the card or the context is destroyed.
QMetaObject::Connection HaloEntryPoints::observeClassifyCard(const ClassifyCard& card, QObject* context,
                                                             std::function<void()> observer) {
    return QObject::connect(&card, &ClassifyCard::changed, context, std::move(observer));
}

void HaloEntryPoints::answerHaloNudge() {
    model_.flowMap().meetingNudge().answer();
}

// Goes to the meeting decisions and not to the nudge flow that serves the neighbouring nudge
// buttons.
void HaloEntryPoints::skipNextMeeting() {
    model_.flowMap().meetingDecisions().skipNextMeeting();
}

void HaloEntryPoints::joinFromHaloNudge() {
    model_.flowMap().meetingNudge().join();
}

void HaloEntryPoints::recordFromHaloNudge() {
    model_.flowMap().meetingNudge().record();
}

void HaloEntryPoints::dismissHaloMeetingCard() {
    model_.flowMap().meetingNudge().dismissCard();
}

void HaloEntryPoints::dismissHaloNudge() {
    model_.flowMap().meetingNudge().dismiss();
}

void HaloEntryPoints::openHaloChecklist() {
    model_.flowMap().checklistItems().open();
}

void HaloEntryPoints::closeHaloChecklist() {
    model_.flowMap().checklistItems().close();
}

void HaloEntryPoints::markHaloItemDone(const Whisper::Ref& ref) {
    model_.flowMap().checklistItems().markDone(ref);
}

void HaloEntryPoints::snoozeHaloItem(const Whisper::Ref& ref, Instant now) {
    model_.flowMap().checklistItems().snooze(ref, now);
}

// The moment comes from the caller. Skipping or closing the gate takes no time.
void HaloEntryPoints::recordFromHaloConsent(Instant now) {
    model_.flowMap().consentGate().recordFromCard(now);
}

void HaloEntryPoints::skipFromHaloConsent() {
    model_.flowMap().consentGate().skipFromCard();
}

void HaloEntryPoints::closeHaloConsentGate() {
    model_.flowMap().consentGate().close();
}

void HaloEntryPoints::openHaloCallConsent(Instant now) {
    model_.flowMap().unplannedCalls().openConsent(now);
}

void HaloEntryPoints::recordFromHaloCallConsent() {
    model_.flowMap().unplannedCalls().recordFromConsent();
}

void HaloEntryPoints::dismissHaloCall() {
    model_.flowMap().unplannedCalls().dismiss();
}

void HaloEntryPoints::stopRecording(CaptureStopReason reason) {
    model_.stopRecording(reason);
}

// Takes no reason, unlike stopRecording, and runs through the recording stop flow instead of the
// model's own stop.
void HaloEntryPoints::stopAndDiscardRecording() {
    model_.flowMap().recordingStop().stopAndDiscard();
}

void HaloEntryPoints::showHaloAutoStopNote(const RecordingAutoStop& stop) {
    model_.flowMap().autoStop().showNote(stop);
}

void HaloEntryPoints::endHaloAutoStopNote(bool kept) {
    model_.flowMap().autoStop().endNote(kept);
}

// The way back for a recording that a pending automatic stop holds paused, which
// pauseRecordingSession refuses to resume. The flow's answer is returned as it is.
bool HaloEntryPoints::undoAutoStopFromHalo() {
    return model_.flowMap().autoStop().undoFromHalo();
}

// Clears the surface only while it is the stuck card. If another card, such as a consent question,
// has taken its place, that card stays.
void HaloEntryPoints::dismissHaloStuckCard() {
    const auto surface = model_.haloSurface();
    if (surface && surface->get<HaloStuckRecording>())
        model_.setHaloSurface(std::nullopt);
}

// Closes the card first and then asks for the upload, so the card does not wait for the answer.
// The outcome arrives through the callback.
void HaloEntryPoints::retryStuckUploadFromHalo(const Uuid& recordingId) {
    dismissHaloStuckCard();
    // The answer may come after the model is gone. The guarded pointer then reads null, where a
    // plain reference would dangle.
    QPointer<MenuBarModel> self(&model_);
    // The id is captured by copy, because the caller's reference may no longer be valid when the
    // callback runs.
    auto done = [self, recordingId](std::optional<std::string> refusal) {
        if (!self)
            return;
        // The list is refreshed after a refusal as well as after an accepted retry. The refusal's
        // text goes to the log only, not to a card.
        self->flowMap().recordedMeetings().refresh();
        if (refusal)
            haloRetryLog().info("halo: retry refused for " + recordingId.string() + " — " + *refusal);
    };
    ModelInternals::of(model_).deps_.flows->retryUpload(recordingId, std::move(done));
}

void HaloEntryPoints::dismissHaloUpdatedNote() {
    model_.flowMap().haloSurfaceChoice().dismissUpdatedNote();
}

void HaloEntryPoints::saveClassification() {
    model_.flowMap().adhocClassification().save();
}

void HaloEntryPoints::confirmDiscardClassification() {
    model_.flowMap().adhocClassification().confirmDiscard();
}

void HaloEntryPoints::syncHaloClassify() {
    model_.flowMap().haloSurfaceChoice().syncClassify();
}

void HaloEntryPoints::closeHaloSignIn() {
    model_.flowMap().signInCard().close();
}

void HaloEntryPoints::finishOnboarding() {
    model_.flowMap().firstRunOnboarding().finish();
}

void HaloEntryPoints::grantSystemAudio() {
    model_.flowMap().permissionGrants().grantSystemAudio(true);
}

void HaloEntryPoints::openPermissionSettingsFromHalo(HealthReason reason) {
    model_.flowMap().permissionGrants().openSettings(reason);
}

void HaloEntryPoints::beginSignInFromHalo() {
    model_.flowMap().signIn().begin();
}

void HaloEntryPoints::reopenSignInFromHalo() {
    model_.flowMap().signIn().reopen();
}

void HaloEntryPoints::cancelSignInFromHalo() {
    model_.flowMap().signIn().cancel();
}

// Only raises the model's signal. Opening the menu is up to whoever is connected to it.
void HaloEntryPoints::openMenuFromHalo() {
    emit model_.statusMenuRequested();
}

void HaloEntryPoints::finishSignInFromHalo(const std::string& pastedLink) {
    model_.flowMap().signIn().finishWithPastedLink(pastedLink);
}

void HaloEntryPoints::selectOrgFromHalo(const RuzoviredOrg& org) {
    model_.flowMap().signIn().selectOrg(org);
}

// Starting over is a sign-out: it calls that flow's confirm() directly, with no question asked at
// this point.
void HaloEntryPoints::startOverFromHalo() {
    model_.flowMap().signOut().confirm();
}

// Ending the program is a dependency of the model, so whoever builds the model decides what
// quitting does.
void HaloEntryPoints::quitFromHalo() {
    ModelInternals::of(model_).deps_.terminate();
}

// Goes through the onboarding flow, where beginSignInFromHalo calls the sign-in flow directly.
void HaloEntryPoints::beginSignInFromOnboarding() {
    model_.flowMap().firstRunOnboarding().beginSignIn();
}

void HaloEntryPoints::onboardingGetStarted() {
    model_.flowMap().firstRunOnboarding().getStarted();
}

void HaloEntryPoints::onboardingContinue() {
    model_.flowMap().firstRunOnboarding().continueToDone();
}

void HaloEntryPoints::grantMicrophoneFromHalo() {
    model_.flowMap().permissionGrants().grantMicrophone();
}

// Notifications are granted by the desktop notices, while the microphone and system audio go
// through the permission grants flow.
void HaloEntryPoints::grantNotificationsFromHalo() {
    model_.flowMap().desktopNotices().grant();
}

}  // namespace ruzovired
