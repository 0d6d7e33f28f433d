#pragma once

#include <chrono>

#include "notifications/decisions/MeetingDecision.h"

namespace ruzovired {

// One stored answer: what the user chose and when.
struct MeetingDecisionRecord {
    MeetingDecision decision = MeetingDecision::skipped;
    std::chrono::system_clock::time_point at{};

    bool operator==(const MeetingDecisionRecord&) const = default;
};

}  // namespace ruzovired
