#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "notifications/decisions/MeetingDecisionStore.h"
#include "notifications/prompts/MeetingNotificationAction.h"
#include "notifications/prompts/MeetingNotificationOutcome.h"
#include "notifications/rows/UpcomingMeetingRow.h"

namespace ruzovired {

class MeetingNotificationScheduler;
class ZoneCalendar;
struct RuzoviredMeeting;

// The application's one way into meeting prompts: keeps the prompts in step with each poll, stores
// and applies the user's answers, forgets an answer on un-skip, withdraws every prompt at sign-out
// and builds the upcoming rows. Holds no state beyond its three fields (answers live in the file,
// prompt bookkeeping in the scheduler), so any thread may call it; calls block on the scheduler's
// placer. Reports no error: a failed answer write is logged and the answer still applied.
// `onOutcome` runs on the calling thread and must not block.
class MeetingNotificationCoordinator {
  public:
    using Instant = std::chrono::system_clock::time_point;
    using OnOutcome = std::function<void(const MeetingNotificationOutcome&)>;

    MeetingNotificationCoordinator(std::shared_ptr<MeetingNotificationScheduler> scheduler,
                                   MeetingDecisionStore decisions, OnOutcome onOutcome = {});

    // `settled`: meetings already recorded or about to be, counted as answered.
    void refresh(const std::vector<RuzoviredMeeting>& meetings, Instant now, bool recordingEnabled,
                 const std::set<std::string>& settled);
    void withdrawAll();
    MeetingNotificationOutcome handle(MeetingNotificationAction action, const std::string& meetingExternalId,
                                      Instant at);
    void forgetDecision(const std::string& meetingExternalId);
    // At most the menu's 40 rows, the user's live skips marked.
    std::vector<UpcomingMeetingRow> upcoming(const std::vector<RuzoviredMeeting>& meetings, Instant now,
                                             const std::set<std::string>& recorded,
                                             const std::set<std::string>& armed,
                                             const ZoneCalendar& calendar) const;

  private:
    std::shared_ptr<MeetingNotificationScheduler> scheduler_;
    MeetingDecisionStore decisions_;
    OnOutcome onOutcome_;
};

}  // namespace ruzovired
