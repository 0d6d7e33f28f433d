#pragma once

#include <optional>
#include <string>

namespace ruzovired {

// One meeting of the calendar feed.
struct RuzoviredMeeting {
    // The meeting's identity: the key of its authorization and of its recordings.
    std::string externalId;
    std::optional<std::string> title;
    // The conferencing provider, when the meeting has one.
    std::optional<std::string> joinProvider;
    // The server's hash of the attendee set, when it sent one.
    std::optional<std::string> attendeeSetHash;

    bool operator==(const RuzoviredMeeting&) const = default;
};

}  // namespace ruzovired
