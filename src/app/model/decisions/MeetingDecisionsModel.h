#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "meetings/RuzoviredMeeting.h"

namespace ruzovired {

class ConsentDecisions;

// What the meeting decisions read and change of the central model: the stored answers, the consent
// question and the meetings being started or recorded, the rows re-armed or reshaped after an
// answer, the notification prompts settled alongside, and the recording start an answer leads to.
// Called on the main thread only; nothing throws.
class MeetingDecisionsModel {
  public:
    using Instant = std::chrono::system_clock::time_point;
    using Done = std::function<void()>;

    virtual ~MeetingDecisionsModel() = default;

    // Every read and write of answers goes through it.
    virtual ConsentDecisions& consentDecisions() = 0;
    virtual const std::optional<RuzoviredMeeting>& pendingConsent() const = 0;
    virtual void setPendingConsent(std::optional<RuzoviredMeeting> meeting) = 0;
    virtual const std::optional<std::string>& recordingMeetingId() const = 0;
    virtual const std::optional<std::string>& startingMeetingId() const = 0;
    virtual void setStartingMeetingId(std::string meetingExternalId) = 0;
    virtual bool isRecorded(const std::string& meetingExternalId) const = 0;
    virtual void setLastError(std::string sentence) = 0;
    virtual bool killSwitchOn() const = 0;
    // Seconds added to this computer's clock to get the server's.
    virtual double pollClockSkew() const = 0;
    // The first meeting of the rows neither skipped nor recorded, and the last poll's meeting of an
    // id (null when it has none).
    virtual std::optional<std::string> nextMeetingExternalId() const = 0;
    virtual const RuzoviredMeeting* polledMeeting(const std::string& meetingExternalId) const = 0;

    // The armed starts follow the stored answers at the server's time.
    virtual void rearm() = 0;
    // The rows shaped again from the last poll's snapshot; re-armed only without a poller.
    virtual void reshapeRows() = 0;
    virtual bool hasPoller() const = 0;
    // The meeting's prompts settled as skipped, or its prompt decision forgotten, on a worker;
    // `then` runs on the main thread while the model is there.
    virtual void settlePromptsAsSkipped(const std::string& meetingExternalId, Done then) = 0;
    virtual void forgetPromptDecision(const std::string& meetingExternalId, Done then) = 0;

    // The recording start an answer leads to.
    virtual bool hasUsableAuthorization(const std::string& meetingExternalId) const = 0;
    virtual void mintAndStart(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion,
                              Instant decidedAt, bool askIfUndecided) = 0;
    virtual void refusedByPreMeetingCheck(const RuzoviredMeeting& meeting, bool askIfUndecided,
                                          std::function<void(bool refused)> then) = 0;
    virtual void startRecording(const RuzoviredMeeting& meeting) = 0;
};

}  // namespace ruzovired
