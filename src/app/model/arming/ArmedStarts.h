#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace ruzovired {

class ArmedStartModel;

// The meetings the user agreed to record ahead of their start, each with a timer set for its start:
// kept while the last poll still shows it at the same time with its record answer, set again when it
// moved, and dropped once its answer changes or it records. At its time the timer starts the
// recording, unless the kill switch, a build refused as too old or a later answer stands in the
// way; a timer that wakes before the start on the poll's clock is set again. Lives on the main
// thread, owned through a shared pointer by the central model; a timer that fires once the flow is
// gone does nothing. Throws std::invalid_argument without the clock or the timer; past that it
// never throws.
class ArmedStarts final : public std::enable_shared_from_this<ArmedStarts> {
  public:
    using Instant = std::chrono::system_clock::time_point;
    // Runs `action` on the main thread once this computer's clock reaches `at` unless the returned
    // cancel was called first.
    using ScheduleAt = std::function<std::function<void()>(Instant at, std::function<void()> action)>;
    // One sleeping start of an armed meeting.
    struct ArmedStart {
        Instant startsAt;
        std::function<void()> cancel;
    };
    struct Dependencies {
        std::function<Instant()> now;
        ScheduleAt scheduleAt;
    };

    // The model must outlive the flow.
    ArmedStarts(Dependencies dependencies, ArmedStartModel& model);

    // The meetings of the last poll, not yet recorded, whose stored answer is record.
    std::set<std::string> committedRecordIds();
    // Those still to start after `now` on the poll's clock; none under the kill switch.
    std::set<std::string> willRecordIds(Instant now);
    // Brings the timers in line with the last poll and the answers at `now` on the poll's clock.
    void reconcile(Instant now);
    void cancelAll();
    void startDue(const std::string& meetingExternalId);
    const std::map<std::string, ArmedStart>& tasks() const { return tasks_; }

  private:
    bool keeps(const std::string& meetingExternalId, const ArmedStart& armed,
               const std::set<std::string>& committed);
    bool isUnderWay(const std::string& meetingExternalId) const;
    void arm(const std::string& meetingExternalId, Instant now);

    Dependencies deps_;
    ArmedStartModel& model_;
    std::map<std::string, ArmedStart> tasks_;
};

}  // namespace ruzovired
