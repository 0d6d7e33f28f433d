#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "consent/AdhocOwedAction.h"

namespace ruzovired {

// An owed retirement (close or cancel) of one ad-hoc meeting.
struct AdhocOwedRecord {
    std::string externalId;
    AdhocOwedAction action = AdhocOwedAction::close;
    // Failed sends so far.
    std::int64_t attempts = 0;
    // Earliest time of the next send.
    std::chrono::system_clock::time_point notBefore;
    // When the record was written; orders the queue.
    std::chrono::system_clock::time_point writtenAt;

    friend bool operator==(const AdhocOwedRecord&, const AdhocOwedRecord&) = default;
};

}  // namespace ruzovired
