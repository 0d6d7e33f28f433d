#pragma once

#include <QPointer>
#include <string_view>

#include "model/CentralModelFlows.h"

namespace ruzovired {

class MenuBarModel;

// The application's flows: every member runs on the central model it is attached to (polls,
// decisions, starts and stops, the Halo's syncs, the notices, grants and pairing). A drain kicked
// while the model is still being built runs once it is attached; any other call before `attach` is
// skipped and logged, and an upload retry is refused as signed out. Main thread only; `attach` the
// model once it is built.
class ApplicationFlows final : public CentralModelFlows {
  public:
    void attach(MenuBarModel& model);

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
    // The attached model; nothing (logged, naming `call`) before `attach`.
    MenuBarModel* attached(std::string_view call) const;

    QPointer<MenuBarModel> model_;
    std::optional<AdhocOwedDrain::Scope> kickBeforeAttach_;
};

}  // namespace ruzovired
