/*
 * Declares the adapter through which StatusMenuFlow reaches the central model by way of the
 * StatusMenuModel interface. State the model holds is handed out by reference, computed cards and
 * rows are returned by value, and actions go on to the model or one of its flows. The sole member
 * is the reference to the model, so instances hold nothing that could go stale.
 */
#pragma once

#include "model/menu/StatusMenuModel.h"

namespace ruzovired {

// A forward declaration is enough for a reference, which keeps the model's own header out of the
// code that includes this one.
class MenuBarModel;

// The central model as the status menu reads it and acts on it. Main thread only; the model owns
// it and outlives it.
class ModelStatusMenu final : public StatusMenuModel {
  public:
    // Stores the reference and calls nothing on the model, so it can run while the model is still
    // being built.
    explicit ModelStatusMenu(MenuBarModel& model) : model_(model) {}

    MenuBarState state() const override;
    bool isPaired() const override;
    bool sessionExpired() const override;
    bool hasResidualCredentials() const override;
    const std::optional<std::string>& lastError() const override;
    void setLastError(std::optional<std::string> value) override;
    bool notificationsGranted() const override;
    const std::optional<RuzoviredMeeting>& pendingConsent() const override;
    const PendingUploadSummary& pendingUploads() const override;
    const MeetingListState& meetings() const override;
    const std::optional<std::string>& promotedMeetingId() const override;
    const std::optional<std::string>& startingMeetingId() const override;
    const std::optional<std::string>& recordingMeetingId() const override;
    const std::vector<RuzoviredMeeting>& lastPolledMeetings() const override;
    bool sessionIsLive() const override;
    bool killSwitchOn() const override;
    const std::optional<RecordingAutoStop>& pendingAutoStop() const override;
    // Can be empty even when an auto-stop is pending; StatusMenuFlow then counts from the current
    // time.
    const std::optional<Instant>& pendingAutoStopDeadline() const override;
    HaloMenuStatus::SettingsPages settingsPages() const override;
    const SignInPhase& signInPhase() const override;
    bool signInClosedByUser() const override;
    const std::optional<std::string>& signInWorkspaceName() const override;
    double pollClockSkew() const override;
    // Already a point in time, whereas pollClockSkew is an offset that the caller has to add to a
    // clock.
    Instant pollClockNow() const override;
    std::optional<UpcomingMeetingRow> nextMeetingRow() const override;
    std::optional<HaloConsent> consentOfferCard(const UpcomingMeetingRow& row) const override;
    void stopPreRoll() override;
    std::optional<HaloNudge> nudgeCandidate(Instant now, const std::optional<UpcomingMeetingRow>& row,
                                            bool includeDismissed) const override;
    bool nudgeDismissed(const std::string& meetingExternalId) const override;
    void forgetNudgeDismissal(const std::string& meetingExternalId) override;
    void showHaloSurface(HaloSurface surface, LogEvent::HaloSurfaceReason reason) override;
    void setHaloSurface(std::optional<HaloSurface> surface) override;
    void openSettingsPane(SettingsPane pane) override;
    void requestSignOutFromMenu() override;
    void reopenHaloSignInCard() override;
    bool recordNowFromHaloShowingRefusal(Instant now) override;
    bool reopenHaloConsentGate(const std::string& expecting) override;
    void unskipMeeting(const std::string& meetingExternalId) override;
    void showHaloStopCard() override;
    // Two results: the returned value arrives at once, the refusals later through done.
    UploadRetry::EveryRun retryEveryFailedUpload(UploadRetry::EveryDone done) override;
    void refreshRecordedMeetings() override;
    // Null when there is no client to hide with, which the caller has to test.
    std::shared_ptr<const MeetingHiding> meetingHideClient() const override;
    void requestImmediatePoll() override;
    std::function<void(const RevocationSyncLoop::Notice&)> placeRevocationNotice() const override;

  private:
    // Not owned; a reference member also means that one adapter stays with one model and cannot be
    // reassigned.
    MenuBarModel& model_;
};

}  // namespace ruzovired
