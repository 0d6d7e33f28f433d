#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "meetings/RuzoviredMeeting.h"
#include "model/CaptureSessionControl.h"

namespace ruzovired {

// The one part of the model that code off the main thread reads: the current recording session
// (held weakly), the calendar's meeting times, the poll clock skew, whether the computer is paired
// and the promoted meeting. Every member takes the lock for one field; safe from any thread.
class HaloCallDetectionSnapshot {
  public:
    using Instant = RuzoviredMeeting::Instant;
    struct MeetingTimes {
        Instant startsAt;
        std::optional<Instant> endsAt;
        bool operator==(const MeetingTimes&) const = default;
    };

    void setSession(const std::shared_ptr<CaptureSessionControl>& session) {
        const std::lock_guard guard(mutex_);
        session_ = session;
    }
    std::shared_ptr<CaptureSessionControl> session() const {
        const std::lock_guard guard(mutex_);
        return session_.lock();
    }
    bool sessionIsRunning() const {
        const auto held = session();
        return held && held->isRunning();
    }
    void setPaired(bool paired) {
        const std::lock_guard guard(mutex_);
        paired_ = paired;
    }
    bool paired() const {
        const std::lock_guard guard(mutex_);
        return paired_;
    }
    void setPromoted(std::optional<std::string> promoted) {
        const std::lock_guard guard(mutex_);
        promoted_ = std::move(promoted);
    }
    std::optional<std::string> promoted() const {
        const std::lock_guard guard(mutex_);
        return promoted_;
    }
    void setCalendarMeetings(std::vector<MeetingTimes> meetings) {
        const std::lock_guard guard(mutex_);
        calendarMeetings_ = std::move(meetings);
    }
    std::vector<MeetingTimes> calendarMeetings() const {
        const std::lock_guard guard(mutex_);
        return calendarMeetings_;
    }
    void setClockSkew(double seconds) {
        const std::lock_guard guard(mutex_);
        clockSkew_ = seconds;
    }
    double clockSkew() const {
        const std::lock_guard guard(mutex_);
        return clockSkew_;
    }
    // A meeting is live from 300 s before its start until its end (an hour after the start without
    // one), on the server's clock.
    bool isCalendarMeetingLive(Instant at) const {
        std::vector<MeetingTimes> meetings;
        double skew = 0;
        {
            const std::lock_guard guard(mutex_);
            meetings = calendarMeetings_;
            skew = clockSkew_;
        }
        const auto seconds = [](double value) {
            return std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(value));
        };
        const Instant serverAt = at + seconds(skew);
        return std::any_of(meetings.begin(), meetings.end(), [&](const MeetingTimes& meeting) {
            const Instant end = meeting.endsAt.value_or(meeting.startsAt + seconds(3600));
            return meeting.startsAt - seconds(300) <= serverAt && serverAt < end;
        });
    }

  private:
    mutable std::mutex mutex_;
    std::weak_ptr<CaptureSessionControl> session_;
    std::vector<MeetingTimes> calendarMeetings_;
    double clockSkew_ = 0;
    bool paired_ = false;
    std::optional<std::string> promoted_;
};

}  // namespace ruzovired
