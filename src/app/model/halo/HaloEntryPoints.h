#pragma once

#include "halo/HaloModel.h"

namespace ruzovired {

class MenuBarModel;

// The central model as the Halo panel reads and calls it: each entry point reads the model's
// published state or calls the flow behind the card's button through the model's accessor; the quit,
// the retry of a stuck upload, the pill's pause switch and the stop card's hook it takes from the
// model's own dependencies and parts. Main thread only; the model owns it and outlives it. Never
// throws past what the flows throw.
class HaloEntryPoints final : public HaloModel {
  public:
    explicit HaloEntryPoints(MenuBarModel& model) : model_(model) {}

    std::optional<HaloSurface> haloSurface() const override;
    QMetaObject::Connection observeHaloSurface(QObject* context, SurfaceObserver observer) override;
    HaloLiveValues& haloLive() override;
    bool haloPauseEnabled() const override;
    PanelState panel() const override;

    void setMayShowStuckCard(std::function<bool(const Uuid& recordingId, Instant now)> hook) override;
    void setHaloSettingsDidChange(std::function<void(const RuzoviredSettings&)> hook) override;
    void setShowHaloStopCard(std::function<void()> hook) override;
    void setOnRecordingAutoStopped(std::function<void(const RecordingAutoStop&)> hook) override;
    void setOnAutoStopSettled(
        std::function<void(const RecordingAutoStop&, const AutoStopOutcome&)> hook) override;

    void setSettingsPane(SettingsPane pane) override;
    bool presentSettingsWindow() override;
    std::optional<Url> apiBaseURL() const override;
    void openURL(const Url& url) override;
    std::optional<std::string> nextMeetingExternalId() const override;
    void pauseRecordingSession() override;

    bool pendingClassificationCanSave() const override;
    void clearPendingClassification() override;
    void setPendingDiscardConfirmShown(bool shown) override;
    bool classifyDiscardConfirmShown(const ClassifyCard& card) const override;
    bool classifyIsUntouched(const ClassifyCard& card) const override;
    QMetaObject::Connection observeClassifyCard(const ClassifyCard& card, QObject* context,
                                                std::function<void()> observer) override;

    void answerHaloNudge() override;
    void skipNextMeeting() override;
    void joinFromHaloNudge() override;
    void recordFromHaloNudge() override;
    void dismissHaloMeetingCard() override;
    void dismissHaloNudge() override;
    void openHaloChecklist() override;
    void closeHaloChecklist() override;
    void markHaloItemDone(const Whisper::Ref& ref) override;
    void snoozeHaloItem(const Whisper::Ref& ref, Instant now) override;
    void recordFromHaloConsent(Instant now) override;
    void skipFromHaloConsent() override;
    void closeHaloConsentGate() override;
    void openHaloCallConsent(Instant now) override;
    void recordFromHaloCallConsent() override;
    void dismissHaloCall() override;

    void stopRecording(CaptureStopReason reason) override;
    void stopAndDiscardRecording() override;
    void showHaloAutoStopNote(const RecordingAutoStop& stop) override;
    void endHaloAutoStopNote(bool kept) override;
    bool undoAutoStopFromHalo() override;
    void dismissHaloStuckCard() override;
    void retryStuckUploadFromHalo(const Uuid& recordingId) override;
    void dismissHaloUpdatedNote() override;
    void saveClassification() override;
    void confirmDiscardClassification() override;
    void syncHaloClassify() override;
    void closeHaloSignIn() override;
    void finishOnboarding() override;
    void grantSystemAudio() override;
    void openPermissionSettingsFromHalo(HealthReason reason) override;

    void beginSignInFromHalo() override;
    void reopenSignInFromHalo() override;
    void cancelSignInFromHalo() override;
    void openMenuFromHalo() override;
    void finishSignInFromHalo(const std::string& pastedLink) override;
    void selectOrgFromHalo(const RuzoviredOrg& org) override;
    void startOverFromHalo() override;
    void quitFromHalo() override;
    void beginSignInFromOnboarding() override;
    void onboardingGetStarted() override;
    void onboardingContinue() override;
    void grantMicrophoneFromHalo() override;
    void grantNotificationsFromHalo() override;

  private:
    MenuBarModel& model_;
    // The Halo's settings hook, replaced by the next one installed.
    QMetaObject::Connection settingsConnection_;
};

}  // namespace ruzovired
