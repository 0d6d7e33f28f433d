#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "meetings/calls/ConferencingPlatform.h"

namespace ruzovired {

// What the compact one-line prompt shows: the title, the meta text (by default the minutes to the
// start; an empty one shows nothing), the open-items count and the two answers' titles. A plain
// value.
struct HaloNudgeContent {
    std::string title;
    double secondsUntilStart = 0;
    std::optional<std::string> meta{};
    std::string recordAnswer = "Record";
    std::string skipAnswer = "Not now";
    std::int64_t openCount = 0;

    // The prompt for an unplanned call: on a known platform "You're in a Zoom call. Record it?",
    // "not on your calendar", "Record now"; in a browser "You're in a call. Record it?", no meta,
    // "Record"; "Not now" either way.
    static HaloNudgeContent callOffer(std::optional<ConferencingPlatform> platform);

    std::string metaText() const;
    bool showsChip() const { return openCount >= 1; }
    std::string accessibilityLabel() const;
};

}  // namespace ruzovired
