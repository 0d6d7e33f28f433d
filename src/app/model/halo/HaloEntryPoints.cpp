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

const SystemLog& haloRetryLog() {
    static const SystemLog log("pairing");
    return log;
}

}  // namespace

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
    return model_.parts_->haloPauseEnabled_;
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
    model_.parts_->haloShowStopCard_ = std::move(hook);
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

// The first meeting of the list that is neither skipped nor recorded, as the status menu names it.
std::optional<std::string> HaloEntryPoints::nextMeetingExternalId() const {
    const std::vector<UpcomingMeetingRow> rows = model_.meetings().rows();
    const auto next = std::find_if(rows.begin(), rows.end(), [](const UpcomingMeetingRow& row) {
        return !row.isSkipped && !row.isRecorded;
    });
    if (next == rows.end())
        return std::nullopt;
    return next->meetingExternalId;
}

// The pill has one button for both ways: a press while paused resumes. A recording an automatic
// stop holds paused is left to that stop's undo, which also ends its countdown.
void HaloEntryPoints::pauseRecordingSession() {
    const auto& session = model_.recordingSession();
    if (!haloPauseEnabled() || !session)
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
    const auto surface = model_.haloSurface();
    if (surface && surface->get<HaloStuckRecording>())
        model_.setHaloSurface(std::nullopt);
}

void HaloEntryPoints::retryStuckUploadFromHalo(const Uuid& recordingId) {
    dismissHaloStuckCard();
    QPointer<MenuBarModel> self(&model_);
    auto done = [self, recordingId](std::optional<std::string> refusal) {
        if (!self)
            return;
        self->recordedMeetings().refresh();
        if (refusal)
            haloRetryLog().info("halo: retry refused for " + recordingId.string() + " — " + *refusal);
    };
    model_.parts_->deps_.flows->retryUpload(recordingId, std::move(done));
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
    model_.permissionGrants().grantSystemAudio(true);
}

void HaloEntryPoints::openPermissionSettingsFromHalo(HealthReason reason) {
    model_.permissionGrants().openSettings(reason);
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
    model_.parts_->deps_.terminate();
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
    model_.permissionGrants().grantMicrophone();
}

void HaloEntryPoints::grantNotificationsFromHalo() {
    model_.desktopNotices().grant();
}

}  // namespace ruzovired
