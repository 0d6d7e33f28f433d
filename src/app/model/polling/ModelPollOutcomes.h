#pragma once

#include "model/polling/PollOutcomeModel.h"

namespace ruzovired {

class MenuBarModel;

// The central model as a poll outcome changes it: its session, health reasons, feed state,
// recorded meetings, kill switch, recording, question, `lastError`, feeds' drain and published
// meetings. Main thread only; the model owns it and outlives it.
class ModelPollOutcomes final : public PollOutcomeModel {
  public:
    explicit ModelPollOutcomes(MenuBarModel& model) : model_(model) {}

    void setSessionExpired(bool expired) override;
    void syncExternalHealthReasons() override;
    void foldIntoMeetingsFeed(const MeetingPoller::PollOutcome& outcome) override;
    void refreshRecordedMeetings() override;
    bool killSwitchOn() const override;
    void setKillSwitchOn(bool disabled) override;
    void stopRecording(CaptureStopReason reason) override;
    void withdrawPendingConsent() override;
    std::optional<std::string> lastError() const override;
    void setLastError(std::optional<std::string> sentence) override;
    void drainAfterPoll() override;
    std::shared_ptr<RecordingStore> recordingStore() const override;
    std::optional<std::string> selfEmail() const override;
    void applyPoll(std::vector<RuzoviredMeeting> meetings, Instant now, bool recordingEnabled) override;

  private:
    MenuBarModel& model_;
};

}  // namespace ruzovired
