#pragma once

#include <string>
#include <variant>

#include "consent/KillSwitchSignal.h"

namespace ruzovired {

// Polls the meetings feed.
class MeetingPoller {
  public:
    // The result of one poll.
    struct PollOutcome {
        // The feed was fetched.
        struct Polled {
            int meetingCount = 0;
            bool operator==(const Polled&) const = default;
        };
        struct Failed {
            std::string message;
            bool operator==(const Failed&) const = default;
        };
        // The fetch failed and the cached feed stood in.
        struct FailedFromCache {
            int meetingCount = 0;
            bool operator==(const FailedFromCache&) const = default;
        };
        struct SkippedFloor {
            bool operator==(const SkippedFloor&) const = default;
        };
        struct SkippedRepairRequired {
            bool operator==(const SkippedRepairRequired&) const = default;
        };
        struct MisconfiguredClient {
            bool operator==(const MisconfiguredClient&) const = default;
        };
        // The meetings request was refused with 403 and "recording_disabled".
        struct SkippedRecordingDisabled {
            bool operator==(const SkippedRecordingDisabled&) const = default;
        };

        using Case = std::variant<Polled, Failed, FailedFromCache, SkippedFloor, SkippedRepairRequired,
                                  MisconfiguredClient, SkippedRecordingDisabled>;

        Case value;

        // Only a fetched feed or a kill-switch refusal tells anything about the switch.
        KillSwitchSignal killSwitchSignal() const;

        bool operator==(const PollOutcome&) const = default;
    };
};

}  // namespace ruzovired
