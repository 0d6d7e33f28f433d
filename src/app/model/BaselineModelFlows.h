#pragma once

#include <QPointer>

#include "model/CentralModelFlows.h"

namespace ruzovired {

class MenuBarModel;

// The flows of the running application as far as they exist: a stop ends the recording the model
// holds and its health session, so that a quit, a sleep or a sign-out never cuts one; every other
// member changes nothing until the recording flows, the Halo and the notices supply it. Main
// thread only; `attach` the model once it is built.
class BaselineModelFlows final : public CentralModelFlows {
  public:
    void attach(MenuBarModel& model);

    void applyPollOutcome(const MeetingPoller::PollOutcome&,
                          const std::shared_ptr<MeetingPolling>&) override {}
    void skipMeeting(const RuzoviredMeeting&) override {}
    void recordRequested(const RuzoviredMeeting& meeting, bool pressed) override;
    void armMeeting(const RuzoviredMeeting&, std::int64_t, std::chrono::system_clock::time_point) override {}
    void startAgreedRecording(const RuzoviredMeeting&, std::int64_t, bool) override {}
    void stopRecording(CaptureStopReason reason) override;
    void autoStopRecording(AutoStopReason) override {}
    void autoStopFullDiskRecording(WriteStopReason reason) override;
    void finishPendingAutoStop() override {}
    void showHaloStopCard() override {}
    void kickAdhocOwedDrain(const AdhocOwedDrain::Scope&) override {}
    void resetPreMeetingReminders() override {}
    void refreshRecordedMeetings() override;
    void syncHaloClassify() override;
    void syncHaloSignIn() override {}
    void clearConsentSurfaces() override {}
    void completePairing(const std::string&) override {}
    bool hasNotificationCoordinator() const override;
    void withdrawAllMeetingNotifications() override;
    void withdrawNotesReadyNotifications() override {}
    void startNotifications() override;
    void startHaloCallDetection() override {}
    void startCallEndWatching() override {}
    void refreshNotificationAuthorization() override;
    void refreshPermissionGrants() override {}
    void presentFirstRunIfNeeded() override;
    void retryUpload(const Uuid&, std::function<void(std::optional<std::string>)>) override {}
    bool recordNowFromHalo(std::chrono::system_clock::time_point) override { return false; }
    std::optional<std::string> adhocRecordingRefusalSentence() const override { return std::nullopt; }

  private:
    QPointer<MenuBarModel> model_;
};

}  // namespace ruzovired
