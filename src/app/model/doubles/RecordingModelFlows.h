#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/CentralModelFlows.h"

namespace ruzovired {

// Test double: records each call as one line ("stopRecording signedOut", "applyPollOutcome polled",
// ...) in the order made; answers `hasNotificationCoordinator` with `coordinator`. Main thread only.
class RecordingModelFlows final : public CentralModelFlows {
  public:
    std::vector<std::string> calls;
    bool coordinator = false;
    // Shared with other recording doubles so that one journal shows the order across them.
    std::shared_ptr<std::vector<std::string>> journal;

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
    bool hasNotificationCoordinator() const override { return coordinator; }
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
    std::optional<std::string> adhocRecordingRefusalSentence() const override { return adhocRefusal; }

    // What `recordNowFromHalo` answers and, when it refuses, the sentence it sets in the model's
    // last error through `refuseRecordNow`.
    bool recordNowAnswer = false;
    std::function<void()> refuseRecordNow;
    std::optional<std::string> adhocRefusal;
    // The retries asked for, each answered when the test calls it.
    std::vector<std::pair<Uuid, std::function<void(std::optional<std::string>)>>> retries;

    std::size_t count(const std::string& line) const;

  private:
    void note(std::string line);
};

}  // namespace ruzovired
