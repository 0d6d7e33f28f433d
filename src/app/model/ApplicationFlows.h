#pragma once

#include "model/CentralModelFlows.h"

namespace ruzovired {

class MenuBarModel;

// The application's flows: every member runs on the central model that owns them (polls, decisions,
// starts and stops, the Halo's syncs, the notices, grants and pairing). Made by the model's
// composition before any flow that calls them, and torn down with the model. Main thread only.
class ApplicationFlows final : public CentralModelFlows {
  public:
    explicit ApplicationFlows(MenuBarModel& model) : model_(model) {}

    void applyPollOutcome(const MeetingPoller::PollOutcome& outcome,
                          const std::shared_ptr<MeetingPolling>& poller) override;
    void skipMeeting(const RuzoviredMeeting& meeting) override;
    void recordRequested(const RuzoviredMeeting& meeting, bool pressed) override;
    void armMeeting(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion,
                    std::chrono::system_clock::time_point decidedAt) override;
    void startAgreedRecording(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion,
                              bool pressed) override;
    void stopRecording(CaptureStopReason reason) override;
    void autoStopRecording(AutoStopReason reason) override;
    void autoStopFullDiskRecording(WriteStopReason reason) override;
    void finishPendingAutoStop() override;
    void showHaloStopCard() override;
    void kickAdhocOwedDrain(const AdhocOwedDrain::Scope& scope) override;
    void resetPreMeetingReminders() override;
    void refreshRecordedMeetings() override;
    void syncHaloClassify() override;
    void syncHaloSignIn() override;
    void clearConsentSurfaces() override;
    void completePairing(const std::string& url) override;
    bool hasNotificationCoordinator() const override;
    void withdrawAllMeetingNotifications() override;
    void withdrawNotesReadyNotifications() override;
    void startNotifications() override;
    void startHaloCallDetection() override;
    void startCallEndWatching() override;
    void refreshNotificationAuthorization() override;
    void refreshPermissionGrants() override;
    void presentFirstRunIfNeeded() override;
    void retryUpload(const Uuid& itemId, std::function<void(std::optional<std::string>)> done) override;
    bool recordNowFromHalo(std::chrono::system_clock::time_point now) override;
    std::optional<std::string> adhocRecordingRefusalSentence() const override;

  private:
    MenuBarModel& model_;
};

}  // namespace ruzovired
