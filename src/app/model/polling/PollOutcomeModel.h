#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/CaptureStopReason.h"
#include "meetings/MeetingPoller.h"
#include "meetings/RuzoviredMeeting.h"

namespace ruzovired {

class RecordingStore;

// What a poll outcome changes in the central model: the expired session and the health reasons
// that follow it, the feed's answering state, the recorded meetings, the kill switch and what it
// stops, the sentence in `lastError`, the feeds' drain after a poll, and the poll application that
// publishes the meetings. Called on the main thread only; nothing throws.
class PollOutcomeModel {
  public:
    using Instant = std::chrono::system_clock::time_point;
    virtual ~PollOutcomeModel() = default;

    virtual void setSessionExpired(bool expired) = 0;
    virtual void syncExternalHealthReasons() = 0;
    // Folds the outcome into the feed's answering state the meetings list reads.
    virtual void foldIntoMeetingsFeed(const MeetingPoller::PollOutcome& outcome) = 0;
    virtual void refreshRecordedMeetings() = 0;
    virtual bool killSwitchOn() const = 0;
    virtual void setKillSwitchOn(bool disabled) = 0;
    virtual void stopRecording(CaptureStopReason reason) = 0;
    virtual void withdrawPendingConsent() = 0;
    virtual std::optional<std::string> lastError() const = 0;
    virtual void setLastError(std::optional<std::string> sentence) = 0;
    // Drains the revocations and transcripts, then sends what is owed, once the services run.
    virtual void drainAfterPoll() = 0;
    // Nothing while unpaired.
    virtual std::shared_ptr<RecordingStore> recordingStore() const = 0;
    // The signed-in user's address; nothing when the keyring holds none.
    virtual std::optional<std::string> selfEmail() const = 0;
    // Publishes the meetings of the poll at the server's time, armed only when recording is enabled.
    virtual void applyPoll(std::vector<RuzoviredMeeting> meetings, Instant now, bool recordingEnabled) = 0;
};

}  // namespace ruzovired
