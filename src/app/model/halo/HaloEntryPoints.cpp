#include "model/halo/HaloEntryPoints.h"

#include "halo/cards/classify/ClassifyCard.h"
#include "model/CaptureSessionControl.h"
#include "model/MenuBarModel.h"
#include "model/MenuBarModelParts.h"
#include "model/account/SignOutFlow.h"
#include "model/arming/MeetingNudge.h"
#include "model/halo/RecordingPill.h"
#include "model/onboarding/FirstRunOnboarding.h"
#include "model/recording/ConsentGate.h"
#include "model/signin/SignInCard.h"

namespace ruzovired {

std::optional<HaloSurface> HaloEntryPoints::haloSurface() const {
    return model_.haloSurface();
}

QMetaObject::Connection HaloEntryPoints::observeHaloSurface(QObject* context, SurfaceObserver observer) {
    observer(model_.haloSurface());
    return QObject::connect(
        &model_, &MenuBarModel::haloSurfaceChanged, context,
        [model = &model_, observer = std::move(observer)] { observer(model->haloSurface()); });
}

HaloLiveValues& HaloEntryPoints::haloLive() {
    return model_.recordingPill().live();
}

bool HaloEntryPoints::haloPauseEnabled() const {
    return model_.haloPauseEnabled();
}

PanelState HaloEntryPoints::panel() const {
    return model_.panel();
}

void HaloEntryPoints::setMayShowStuckCard(std::function<bool(const Uuid& recordingId, Instant now)> hook) {
    model_.haloSurfaceChoice().setMayShowStuckCard(std::move(hook));
}

void HaloEntryPoints::setHaloSettingsDidChange(std::function<void(const RuzoviredSettings&)> hook) {
    QObject::disconnect(settingsConnection_);
    if (hook)
        settingsConnection_ = QObject::connect(&model_, &MenuBarModel::settingsChanged, std::move(hook));
}

void HaloEntryPoints::setShowHaloStopCard(std::function<void()> hook) {
    model_.setShowHaloStopCard(std::move(hook));
}

void HaloEntryPoints::setOnRecordingAutoStopped(std::function<void(const RecordingAutoStop&)> hook) {
    model_.autoStop().setOnAutoStopped(std::move(hook));
}

void HaloEntryPoints::setOnAutoStopSettled(
    std::function<void(const RecordingAutoStop&, const AutoStopOutcome&)> hook) {
    model_.autoStop().setOnSettled(std::move(hook));
}

void HaloEntryPoints::setSettingsPane(SettingsPane pane) {
    model_.setSettingsPane(std::optional<SettingsPane>(pane));
}

bool HaloEntryPoints::presentSettingsWindow() {
    return model_.parts_->deps_.openSettingsWindow(model_);
}

std::optional<Url> HaloEntryPoints::apiBaseURL() const {
    return model_.apiBaseURL();
}

void HaloEntryPoints::openURL(const Url& url) {
    model_.openURL(url.string());
}

std::optional<std::string> HaloEntryPoints::nextMeetingExternalId() const {
    return model_.nextMeetingExternalId();
}

// The pill has one button for both ways: a press while paused resumes. A recording an automatic
// stop holds paused is left to that stop's undo, which also ends its countdown.
void HaloEntryPoints::pauseRecordingSession() {
    const auto& session = model_.recordingSession();
    if (!model_.haloPauseEnabled() || !session)
        return;
    if (!session->isPaused()) {
        session->pause();
    } else if (!model_.pendingAutoStop()) {
        session->resume();
    }
}

bool HaloEntryPoints::pendingClassificationCanSave() const {
    const auto& card = model_.pendingClassification();
    return card && card->canSave();
}

void HaloEntryPoints::clearPendingClassification() {
    model_.setPendingClassification(nullptr);
}

void HaloEntryPoints::setPendingDiscardConfirmShown(bool shown) {
    if (const auto& card = model_.pendingClassification())
        card->setDiscardConfirmShown(shown);
}

bool HaloEntryPoints::classifyDiscardConfirmShown(const ClassifyCard& card) const {
    return card.discardConfirmShown();
}

bool HaloEntryPoints::classifyIsUntouched(const ClassifyCard& card) const {
    return card.isUntouched();
}

QMetaObject::Connection HaloEntryPoints::observeClassifyCard(const ClassifyCard& card, QObject* context,
                                                             std::function<void()> observer) {
    return QObject::connect(&card, &ClassifyCard::changed, context, std::move(observer));
}

void HaloEntryPoints::answerHaloNudge() {
    model_.meetingNudge().answer();
}

void HaloEntryPoints::skipNextMeeting() {
    model_.meetingDecisions().skipNextMeeting();
}

void HaloEntryPoints::joinFromHaloNudge() {
    model_.meetingNudge().join();
}

void HaloEntryPoints::recordFromHaloNudge() {
    model_.meetingNudge().record();
}

void HaloEntryPoints::dismissHaloMeetingCard() {
    model_.meetingNudge().dismissCard();
}

void HaloEntryPoints::dismissHaloNudge() {
    model_.meetingNudge().dismiss();
}

void HaloEntryPoints::openHaloChecklist() {
    model_.checklistItems().open();
}

void HaloEntryPoints::closeHaloChecklist() {
    model_.checklistItems().close();
}

void HaloEntryPoints::markHaloItemDone(const Whisper::Ref& ref) {
    model_.checklistItems().markDone(ref);
}

void HaloEntryPoints::snoozeHaloItem(const Whisper::Ref& ref, Instant now) {
    model_.checklistItems().snooze(ref, now);
}

void HaloEntryPoints::recordFromHaloConsent(Instant now) {
    model_.consentGate().recordFromCard(now);
}

void HaloEntryPoints::skipFromHaloConsent() {
    model_.consentGate().skipFromCard();
}

void HaloEntryPoints::closeHaloConsentGate() {
    model_.consentGate().close();
}

void HaloEntryPoints::openHaloCallConsent(Instant now) {
    model_.unplannedCalls().openConsent(now);
}

void HaloEntryPoints::recordFromHaloCallConsent() {
    model_.unplannedCalls().recordFromConsent();
}

void HaloEntryPoints::dismissHaloCall() {
    model_.unplannedCalls().dismiss();
}

void HaloEntryPoints::stopRecording(CaptureStopReason reason) {
    model_.stopRecording(reason);
}

void HaloEntryPoints::stopAndDiscardRecording() {
    model_.recordingStop().stopAndDiscard();
}

void HaloEntryPoints::showHaloAutoStopNote(const RecordingAutoStop& stop) {
    model_.autoStop().showNote(stop);
}

void HaloEntryPoints::endHaloAutoStopNote(bool kept) {
    model_.autoStop().endNote(kept);
}

bool HaloEntryPoints::undoAutoStopFromHalo() {
    return model_.autoStop().undoFromHalo();
}

void HaloEntryPoints::dismissHaloStuckCard() {
    model_.dismissHaloStuckCard();
}

void HaloEntryPoints::retryStuckUploadFromHalo(const Uuid& recordingId) {
    model_.retryStuckUploadFromHalo(recordingId);
}

void HaloEntryPoints::dismissHaloUpdatedNote() {
    model_.haloSurfaceChoice().dismissUpdatedNote();
}

void HaloEntryPoints::saveClassification() {
    model_.adhocClassification().save();
}

void HaloEntryPoints::confirmDiscardClassification() {
    model_.adhocClassification().confirmDiscard();
}

void HaloEntryPoints::syncHaloClassify() {
    model_.haloSurfaceChoice().syncClassify();
}

void HaloEntryPoints::closeHaloSignIn() {
    model_.signInCard().close();
}

void HaloEntryPoints::finishOnboarding() {
    model_.firstRunOnboarding().finish();
}

void HaloEntryPoints::grantSystemAudio() {
    model_.grantSystemAudio(true);
}

void HaloEntryPoints::openPermissionSettingsFromHalo(HealthReason reason) {
    model_.openPermissionSettingsFromHalo(reason);
}

void HaloEntryPoints::beginSignInFromHalo() {
    model_.signIn().begin();
}

void HaloEntryPoints::reopenSignInFromHalo() {
    model_.signIn().reopen();
}

void HaloEntryPoints::cancelSignInFromHalo() {
    model_.signIn().cancel();
}

void HaloEntryPoints::openMenuFromHalo() {
    emit model_.statusMenuRequested();
}

void HaloEntryPoints::finishSignInFromHalo(const std::string& pastedLink) {
    model_.signIn().finishWithPastedLink(pastedLink);
}

void HaloEntryPoints::selectOrgFromHalo(const RuzoviredOrg& org) {
    model_.signIn().selectOrg(org);
}

void HaloEntryPoints::startOverFromHalo() {
    model_.signOut().confirm();
}

void HaloEntryPoints::quitFromHalo() {
    model_.terminate();
}

void HaloEntryPoints::beginSignInFromOnboarding() {
    model_.firstRunOnboarding().beginSignIn();
}

void HaloEntryPoints::onboardingGetStarted() {
    model_.firstRunOnboarding().getStarted();
}

void HaloEntryPoints::onboardingContinue() {
    model_.firstRunOnboarding().continueToDone();
}

void HaloEntryPoints::grantMicrophoneFromHalo() {
    model_.grantMicrophone();
}

void HaloEntryPoints::grantNotificationsFromHalo() {
    model_.grantNotifications();
}

}  // namespace ruzovired
