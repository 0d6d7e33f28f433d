#pragma once

#include <optional>
#include <string>

#include "settings/AutoStopReason.h"
#include "support/Uuid.h"

namespace ruzovired {

// An automatic stop waiting for its undo window to close.
struct RecordingAutoStop {
    AutoStopReason reason;
    // The recording that was paused.
    Uuid itemId;
    // The calendar meeting's external identifier, when a meeting is being recorded.
    std::optional<std::string> meetingExternalId;
    // The display name of the call's application; only a call's end carries it.
    std::optional<std::string> callAppName;

    bool operator==(const RecordingAutoStop&) const = default;
};

}  // namespace ruzovired
