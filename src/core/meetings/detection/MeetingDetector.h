#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "meetings/RuzoviredMeeting.h"
#include "meetings/detection/MeetingDetectionEvent.h"
#include "meetings/detection/MeetingDetectionWarning.h"

namespace ruzovired {

// Turns the rows of successive polls into meeting start and end events, each announced at most once
// per scheduled start. Copes with moved times, meetings that vanish from the feed while they run
// (two complete polls without them end them) and feeds cut short (they never count an absence).
// A plain value without a lock: its one owner calls `evaluate` from one thread at a time. Never
// fails.
class MeetingDetector {
  public:
    using Instant = std::chrono::system_clock::time_point;

    // How long a finished or vanished meeting is remembered after its effective end.
    static constexpr std::chrono::seconds tombstoneRetention{43'200};
    static constexpr std::int64_t vanishConfirmationPolls = 2;

    struct Evaluation {
        // Starts and time-driven ends in row order, then the ends of vanished meetings.
        std::vector<MeetingDetectionEvent> events;
        std::vector<MeetingDetectionWarning> warnings;
    };

    // One poll's rows in the feed's order; `payloadComplete` says the list holds the whole feed.
    Evaluation evaluate(const std::vector<RuzoviredMeeting>& meetings, Instant now, bool payloadComplete);

  private:
    // One meeting start the detector has seen begin, or seen only after it ended.
    struct Occurrence {
        Instant startsAt;
        std::optional<Instant> endsAt;
        bool announcedStart = false;
        // Announced ended, or first seen after its end and never to be announced.
        bool announcedEnd = false;
        std::int64_t missedPolls = 0;

        bool isRunning() const { return announcedStart && !announcedEnd; }
    };

    void evaluateRow(const RuzoviredMeeting& row, Instant now, Evaluation& out);
    // True when the row is done with: the occurrence kept its start or still runs at a moved one.
    bool followStoredOccurrence(const RuzoviredMeeting& row, bool ended, Instant now, Evaluation& out);
    void beginOccurrence(const RuzoviredMeeting& row, bool ended, Instant now, Evaluation& out);
    void countAbsences(const std::vector<RuzoviredMeeting>& meetings, Evaluation& out);
    void forgetExpired(Instant now);

    std::map<std::string, Occurrence> occurrences_;
    std::set<std::string> warnedMissingStart_;
};

}  // namespace ruzovired
