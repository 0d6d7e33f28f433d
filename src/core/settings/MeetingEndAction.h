#pragma once

#include <variant>

#include "settings/AutoStopReason.h"

namespace ruzovired {

// What to do with a running recording when its meeting or call ends: stop it (with an undo
// window), ask the user with the stop card, or nothing.
struct MeetingEndAction {
    struct AutoStop {
        AutoStopReason reason;
        bool operator==(const AutoStop&) const = default;
    };
    struct ShowStopCard {
        bool operator==(const ShowStopCard&) const = default;
    };
    struct None {
        bool operator==(const None&) const = default;
    };

    std::variant<None, ShowStopCard, AutoStop> value;

    static MeetingEndAction autoStop(AutoStopReason reason) { return {AutoStop{reason}}; }
    static MeetingEndAction showStopCard() { return {ShowStopCard{}}; }
    static MeetingEndAction none() { return {None{}}; }

    bool operator==(const MeetingEndAction&) const = default;
};

}  // namespace ruzovired
