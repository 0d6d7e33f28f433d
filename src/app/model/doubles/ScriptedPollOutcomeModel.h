#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/polling/PollOutcomeModel.h"

namespace ruzovired {

// The poll outcomes' view of the model as a test sets it: the kill switch, `lastError`, the store
// and the user's address it answers with; every change noted in order ("session expired", "stop
// killSwitch", "apply 2 meetings enabled", ...). Test thread only.
class ScriptedPollOutcomeModel final : public PollOutcomeModel {
  public:
    bool killSwitch = false;
    std::optional<std::string> error;
    std::shared_ptr<RecordingStore> store;
    std::optional<std::string> email;
    std::vector<std::string> calls;

    void setSessionExpired(bool expired) override {
        calls.emplace_back(expired ? "session expired" : "session live");
    }
    void syncExternalHealthReasons() override { calls.emplace_back("sync reasons"); }
    void foldIntoMeetingsFeed(const MeetingPoller::PollOutcome&) override { calls.emplace_back("feed"); }
    void refreshRecordedMeetings() override { calls.emplace_back("refresh recorded"); }
    bool killSwitchOn() const override { return killSwitch; }
    void setKillSwitchOn(bool disabled) override { killSwitch = disabled; }
    void stopRecording(CaptureStopReason reason) override {
        calls.emplace_back(reason == CaptureStopReason::killSwitch ? "stop killSwitch" : "stop");
    }
    void withdrawPendingConsent() override { calls.emplace_back("withdraw question"); }
    std::optional<std::string> lastError() const override { return error; }
    void setLastError(std::optional<std::string> sentence) override {
        error = std::move(sentence);
        calls.emplace_back(error ? "error" : "no error");
    }
    void drainAfterPoll() override { calls.emplace_back("drain"); }
    std::shared_ptr<RecordingStore> recordingStore() const override { return store; }
    std::optional<std::string> selfEmail() const override { return email; }
    void applyPoll(std::vector<RuzoviredMeeting> meetings, Instant, bool recordingEnabled) override {
        calls.emplace_back("apply " + std::to_string(meetings.size()) + " meetings " +
                           (recordingEnabled ? "enabled" : "disabled"));
    }
};

}  // namespace ruzovired
