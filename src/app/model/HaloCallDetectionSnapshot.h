#pragma once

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

  private:
    mutable std::mutex mutex_;
    std::weak_ptr<CaptureSessionControl> session_;
    std::vector<MeetingTimes> calendarMeetings_;
    double clockSkew_ = 0;
    bool paired_ = false;
    std::optional<std::string> promoted_;
};

}  // namespace ruzovired
