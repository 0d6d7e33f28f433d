#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "health/DiskHeadroom.h"
#include "health/PreMeetingCheckResult.h"
#include "health/PreMeetingInputs.h"
#include "meetings/RuzoviredMeeting.h"
#include "model/decisions/ConsentDecisions.h"
#include "notifications/rows/UpcomingMeetingRow.h"

namespace ruzovired {

class ArmingPassModel;
class Executor;

// What each arming pass decides: a poll's meetings become the published rows and the poll clock's
// skew; then the meeting to promote (the first unrecorded row not skipped, none under the "never"
// policy while it is undecided, which is skipped instead), the microphone asked for ahead of it once,
// and the reminders, the health, the Halo's surface and the stuck notice following it. Also the
// pre-meeting check of a meeting and the refusal of a start it finds red, and the answers read
// through the model's current store. Main thread only, owned through a shared pointer by the central
// model; work posted once the pass is gone does nothing. Throws std::invalid_argument when a
// dependency is missing; past that it never throws.
class ArmingPass final : public std::enable_shared_from_this<ArmingPass> {
  public:
    using Instant = std::chrono::system_clock::time_point;
    // Asks for the microphone; the answer (granted or not) may come later, on the main thread.
    using RequestMicrophone = std::function<void(std::function<void(bool granted)> answered)>;
    struct Dependencies {
        std::shared_ptr<Executor> mainExecutor;
        std::function<Instant()> now;
        // The free space of the volume holding a folder.
        std::function<DiskInput(const std::filesystem::path&)> diskProbe;
        // Whether the user has yet to decide on the microphone.
        std::function<bool()> micDecisionPending;
        RequestMicrophone requestMicrophone;
    };

    // The model must outlive the flow.
    ArmingPass(Dependencies dependencies, ArmingPassModel& model);

    // `now` is the server's clock as the poll read it.
    void applyPoll(std::vector<RuzoviredMeeting> meetings, Instant now, bool recordingEnabled);
    // `check` replaces the pre-meeting check of the promoted meeting; computed only when needed.
    void update(Instant now, std::function<PreMeetingCheckResult()> check = {});
    // Shapes the rows again after an answer changed: from the running poller's last meetings, or
    // with no poller a pass at the poll clock's now.
    void reshapeFromLastSnapshot();

    // The answers, through the store the model holds now.
    ConsentDecisions& consentDecisions();
    // This computer's clock plus the skew the last poll measured, in seconds.
    Instant pollClockNow() const;
    double pollClockSkew() const { return pollClockSkew_; }
    void setPollClockSkew(double seconds) { pollClockSkew_ = seconds; }

    PreMeetingInputs preMeetingInputs(const std::optional<RuzoviredMeeting>& meeting) const;
    // The check of the promoted meeting.
    PreMeetingCheckResult armingCheck() const;
    // Runs the meeting's check (asking for an undecided microphone first when told to); a red one
    // announces its first red reason as the start's refusal. `then` runs on the main thread.
    void refusedByPreMeetingCheck(const RuzoviredMeeting& meeting, bool askIfUndecided,
                                  std::function<void(bool refused)> then);

  private:
    std::optional<UpcomingMeetingRow> promote(Instant now);
    void askForMicrophoneAheadIfUndecided(const std::optional<UpcomingMeetingRow>& promoted, Instant now);
    bool microphoneUndecided() const;
    void judge(const RuzoviredMeeting& meeting, const std::function<void(bool refused)>& then);

    Dependencies deps_;
    ArmingPassModel& model_;
    ConsentDecisions decisions_;
    const ConsentStoring* followedStore_ = nullptr;
    double pollClockSkew_ = 0;
    std::set<std::string> micAskedAheadMeetingIds_;
};

}  // namespace ruzovired
