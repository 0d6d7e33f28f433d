#pragma once

#include <string>
#include <vector>

#include "support/Uuid.h"

namespace ruzovired {

// The display names to seal beside one stored recording. A plain value.
struct RecordingPeople {
    Uuid recordingId;
    std::vector<std::string> names{};

    bool operator==(const RecordingPeople&) const = default;
};

}  // namespace ruzovired
