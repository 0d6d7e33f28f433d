#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace ruzovired {

// The server's answer to one outcome poll of the recordings, as the outcome sweep reads it. Plain
// values.
struct PollSnapshot {
    using Instant = std::chrono::system_clock::time_point;

    // One meeting whose notes are ready.
    struct NotesReady {
        std::string meetingId{};
        Instant readyAt{};
        std::int64_t decisions = 0;
        std::int64_t followUps = 0;
        bool hasSummary = false;
        // The web path of the notes.
        std::string url{};

        // Nothing to tell: no summary, no decisions, no follow-ups.
        bool isEmpty() const { return !hasSummary && decisions == 0 && followUps == 0; }

        bool operator==(const NotesReady&) const = default;
    };
};

}  // namespace ruzovired
