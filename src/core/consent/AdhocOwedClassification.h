#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "consent/AdhocMeetingType.h"

namespace ruzovired {

// One meeting's classification: owed while not synced, then remembered as the base of the next
// revision until it is pruned.
struct AdhocOwedClassification {
    std::string externalId;
    // 1 for a meeting's first classification, one more for each later one.
    std::int64_t revision = 0;
    std::optional<std::string> title;
    AdhocMeetingType type = AdhocMeetingType::adhoc;
    std::optional<std::string> dealId;
    std::int64_t attempts = 0;
    std::chrono::system_clock::time_point notBefore;
    // When this revision was written; orders lists and drives pruning.
    std::chrono::system_clock::time_point writtenAt;
    // The server accepted this revision.
    bool synced = false;

    friend bool operator==(const AdhocOwedClassification&, const AdhocOwedClassification&) = default;
};

}  // namespace ruzovired
