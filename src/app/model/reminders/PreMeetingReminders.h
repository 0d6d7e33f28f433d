#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "health/PreMeetingCheckResult.h"
#include "health/PreMeetingReminder.h"
#include "notifications/rows/UpcomingMeetingRow.h"

namespace ruzovired {

class Executor;
class ReminderInputs;

// The reminder ahead of a meeting: inside the ten minutes before its start, one notice per meeting
// listing what would keep it from being recorded, placed once, replaced when the lines change and
// withdrawn when fixed, when the meeting is no longer the one ahead, or at a reset (sign-out).
// Ahead of the reminder it re-drives the uploads once and renews a sign-in that would lapse during
// the meeting, on a worker. Lives on the main thread, owned through a shared pointer by the central
// model; a renewal ending after the flow is gone or after a reset does nothing. The notice hooks
// arrive once the notices start; a reminder before then is logged as skipped. Never throws.
class PreMeetingReminders final : public std::enable_shared_from_this<PreMeetingReminders> {
  public:
    using Instant = std::chrono::system_clock::time_point;
    using CheckSupplier = std::function<PreMeetingCheckResult()>;
    using PlaceReminder =
        std::function<void(const std::string& identifier, const std::vector<std::string>& lines)>;
    using RemoveReminder = std::function<void(const std::string& identifier)>;

    // Throws std::invalid_argument without either executor. The inputs must outlive the flow.
    PreMeetingReminders(std::shared_ptr<Executor> mainExecutor, std::shared_ptr<Executor> background,
                        ReminderInputs& inputs);

    // One notice per meeting under "orvik.pre-meeting-reminder." and its id.
    static std::string identifier(const std::string& meetingExternalId);
    void setNoticeHooks(PlaceReminder place, RemoveReminder remove);

    // Withdraws every reminder but the one of `keeping` while it is inside its window.
    void withdrawStale(const std::optional<UpcomingMeetingRow>& keeping, Instant now);
    // `check` replaces the pre-meeting check of the meeting; computed only when needed.
    void remindAhead(const std::optional<UpcomingMeetingRow>& target, Instant now,
                     const CheckSupplier& check = {});
    void reset();
    const std::map<std::string, std::vector<std::string>>& postedLines() const { return postedLines_; }

  private:
    void startRenewal(const std::string& meetingExternalId, const PreMeetingCheckResult& check);
    void renewalEnded(int generation, const std::string& meetingExternalId,
                      const PreMeetingCheckResult& check, PreMeetingReminder::RefreshOutcome outcome);
    void post(const std::string& meetingExternalId, const PreMeetingCheckResult& check);
    void placeOrRemove(const std::string& identifier, std::optional<std::vector<std::string>> lines);

    std::shared_ptr<Executor> main_;
    std::shared_ptr<Executor> background_;
    ReminderInputs& inputs_;
    PlaceReminder place_;
    RemoveReminder remove_;
    std::map<std::string, std::vector<std::string>> postedLines_;
    std::set<std::string> refreshStartedIds_;
    std::map<std::string, PreMeetingReminder::RefreshOutcome> refreshOutcomes_;
    std::set<std::string> redrivenIds_;
    int generation_ = 0;
};

}  // namespace ruzovired
