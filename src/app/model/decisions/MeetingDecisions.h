#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "meetings/RuzoviredMeeting.h"

namespace ruzovired {

class CentralModelFlows;
class Executor;
class MeetingDecisionsModel;

// The user's answers to a meeting: record (arms it), skip (closes its question and settles its
// prompts), un-skip (forgets both, the stored answer first: when it cannot be forgotten nothing
// else changes), and the record request that asks, arms or starts according to
// the stored answer. Answers are written before any follow-up starts; a failed write is not
// reported. Lives on the main thread, owned through a shared pointer by the central model; the
// follow-ups posted to the main thread do nothing once it is gone. Throws std::invalid_argument
// without the main executor, the model's operations or the clock; past that it never throws.
class MeetingDecisions final : public std::enable_shared_from_this<MeetingDecisions> {
  public:
    using Instant = std::chrono::system_clock::time_point;
    struct Dependencies {
        std::shared_ptr<Executor> mainExecutor;
        // Refreshes the recorded meetings, arms a meeting and starts an agreed recording.
        std::shared_ptr<CentralModelFlows> flows;
        std::function<Instant()> now;
    };
    // The version of the disclosure text the user answers now.
    static constexpr std::int64_t currentDisclosureTextVersion = 3;

    // The model must outlive the flow.
    MeetingDecisions(Dependencies dependencies, MeetingDecisionsModel& model);

    void armMeeting(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion, Instant decidedAt);
    void skipMeeting(const RuzoviredMeeting& meeting);
    // Skips the meeting the consent question is about; an ad-hoc meeting gets no stored answer.
    void skipConsent();
    void skipNextMeeting();
    void unskipMeeting(const std::string& meetingExternalId);
    // The meeting is marked starting and its recording is started with the current disclosure.
    void commitConfirmed(const RuzoviredMeeting& meeting, Instant decidedAt);
    // The start task of a record request for a meeting whose recording is already decided.
    void startAgreedRecording(const RuzoviredMeeting& meeting, std::int64_t disclosureTextVersion,
                              bool pressed);
    // A record request from a notification answer or the meeting-start flow.
    void recordRequested(const RuzoviredMeeting& meeting, bool pressed);

  private:
    void postToMain(std::function<void(MeetingDecisions&)> work);
    void storeSkip(const RuzoviredMeeting& meeting);
    void settleSkipAndReshape(const std::string& meetingExternalId);

    Dependencies deps_;
    MeetingDecisionsModel& model_;
};

}  // namespace ruzovired
