#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/Uuid.h"

namespace ruzovired {

struct RecordingItem;

// What on this computer has not reached the workspace server yet, counted over the store's
// recordings at one instant: waiting, failed and retryable, never sendable; how many waiting ones
// need a new sign-in and how many have nothing scheduled that would move them; and the oldest
// finalization among waiting and failed ones. A plain value; the functions are pure.
struct PendingUploadSummary {
    using Instant = std::chrono::system_clock::time_point;

    // Where one recording stands.
    enum class Standing { queued, failed, unsendable, notPending };

    // A recording finalized this recently is still being looked after.
    static constexpr std::chrono::seconds freshRecordingGrace{900};

    std::int64_t queued = 0;
    std::int64_t failed = 0;
    // Failed recordings the server refused to re-link to their meeting; not in count().
    std::int64_t unsendable = 0;
    std::optional<Instant> oldestFinalizedAt{};
    std::int64_t blockedOnSignIn = 0;
    std::int64_t unscheduled = 0;

    PendingUploadSummary() = default;
    PendingUploadSummary(std::int64_t queued, std::int64_t failed, std::int64_t unsendable,
                         std::int64_t blockedOnSignIn, std::int64_t unscheduled,
                         std::optional<Instant> oldestFinalizedAt)
        : queued(queued),
          failed(failed),
          unsendable(unsendable),
          oldestFinalizedAt(oldestFinalizedAt),
          blockedOnSignIn(blockedOnSignIn),
          unscheduled(unscheduled) {}

    // Every count 0, no oldest instant.
    static PendingUploadSummary none() { return {}; }

    // Queued and failed.
    std::int64_t count() const { return queued + failed; }

    static PendingUploadSummary compute(const std::vector<RecordingItem>& items, Instant now);
    // The failed recordings (not the unsendable ones), oldest finalization first, one without a
    // finalization date before all others, ties in list order.
    static std::vector<Uuid> retryableFailedIds(const std::vector<RecordingItem>& items);
    static Standing standing(const RecordingItem& item);
    // Whether something is under way or scheduled that will move the recording.
    static bool isScheduled(const RecordingItem& item, Instant now);

    bool operator==(const PendingUploadSummary&) const = default;
};

}  // namespace ruzovired
