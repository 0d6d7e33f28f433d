#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "health/HealthReason.h"
#include "health/PreMeetingCheckResult.h"
#include "meetings/MeetingPoller.h"
#include "meetings/RuzoviredMeeting.h"
#include "notifications/rows/UpcomingMeetingRow.h"
#include "settings/MeetingStartPolicy.h"
#include "storage/RecordingsFolder.h"

namespace ruzovired {

class ConsentStoring;
class PermissionInspector;

// What an arming pass reads of the central model and hands on to the flows that follow it: the last
// poll and the published rows, the meetings recorded, armed, recording or starting, the prompts and
// their rows, the promoted meeting, the reminders, the health and the Halo's surface, and what the
// pre-meeting check reads. Called on the main thread only; only `recordingsFolder` throws.
class ArmingPassModel {
  public:
    using Instant = std::chrono::system_clock::time_point;
    // The promoted meeting's pre-meeting check, computed only when asked for.
    using CheckSupplier = std::function<PreMeetingCheckResult()>;
    // The same check, computed once per pass and lent.
    using CheckReference = std::function<const PreMeetingCheckResult&()>;
    virtual ~ArmingPassModel() = default;

    virtual const std::vector<RuzoviredMeeting>& polledMeetings() const = 0;
    virtual void keepPolledMeetings(std::vector<RuzoviredMeeting> meetings) = 0;
    // The meetings and the server's time the running poller last saw; nothing while none runs.
    virtual std::optional<MeetingPoller::PollSnapshot> lastPollSnapshot() const = 0;
    // Call detection reads meeting times on the server's clock.
    virtual void followClockSkew(double seconds) = 0;
    // Reads the recorded meetings again from the store.
    virtual void refreshRecordedMeetings() = 0;
    virtual const std::set<std::string>& recordedMeetingIds() const = 0;
    // The armed starts: those still to start after `now`, and their timers brought in line.
    virtual std::set<std::string> willRecordIds(Instant now) = 0;
    virtual void reconcileArmedStarts(Instant now) = 0;
    virtual std::optional<std::string> recordingMeetingId() const = 0;
    virtual std::optional<std::string> startingMeetingId() const = 0;

    // Settles the meetings' prompts, on a worker: the coordinator blocks on the notification server.
    virtual void settlePrompts(std::vector<RuzoviredMeeting> listed, Instant now, bool recordingEnabled,
                               std::set<std::string> settled) = 0;
    // The rows the prompts' answers leave for the listed meetings, in this computer's calendar.
    virtual std::vector<UpcomingMeetingRow> upcomingRows(const std::vector<RuzoviredMeeting>& listed,
                                                         Instant now, const std::set<std::string>& armed) = 0;
    virtual void publishRows(std::vector<UpcomingMeetingRow> rows) = 0;
    virtual std::vector<UpcomingMeetingRow> publishedRows() const = 0;

    // The start policy, and the skip the "never record" one stores for an undecided meeting.
    virtual MeetingStartPolicy meetingStartPolicy() const = 0;
    virtual void skipMeeting(const RuzoviredMeeting& meeting) = 0;
    virtual std::optional<std::string> promotedMeetingId() const = 0;
    virtual void setPromotedMeetingId(std::optional<std::string> meetingExternalId) = 0;
    // Set once notices can be placed.
    virtual bool asksMicrophoneAhead() const = 0;

    // The flows each pass ends in, in this order.
    virtual void followReminders(const std::optional<UpcomingMeetingRow>& target, Instant now,
                                 const CheckSupplier& check) = 0;
    virtual void followHealth(Instant now, bool promoted, const CheckReference& check) = 0;
    virtual void updateHaloSurface(Instant now, const std::optional<UpcomingMeetingRow>& promoted,
                                   const CheckSupplier& check) = 0;
    virtual void announceStuckUploads() = 0;

    // What the pre-meeting check reads. The folder throws when it cannot be told.
    virtual std::shared_ptr<const PermissionInspector> permissions() const = 0;
    virtual bool isPaired() const = 0;
    virtual bool sessionExpired() const = 0;
    virtual bool killSwitchOn() const = 0;
    virtual RecordingsFolder recordingsFolder() const = 0;
    // True while no notification coordinator runs: nothing is missing then.
    virtual bool notificationsGranted() const = 0;

    // The store the answers live in; it may be replaced between passes.
    virtual std::shared_ptr<ConsentStoring> consentStore() const = 0;
    // The sentence in `lastError`, the refusal notice and the health's problem.
    virtual void refuseStart(const std::string& sentence, const std::vector<HealthReason>& reasons) = 0;
};

}  // namespace ruzovired
