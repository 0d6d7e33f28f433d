#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "meetings/feed/MeetingVisibility.h"
#include "meetings/feed/Whisper.h"

namespace ruzovired {

namespace strictjson {
class ObjectWriter;
}

// One meeting of the calendar feed, the value every part of the application reads for a meeting.
// An aggregate: callers that build one themselves (an unplanned call recorded as an ad-hoc meeting)
// assign the fields by name, and nothing is clamped then. `decode` reads a feed row leniently:
// only a few fields fail the row, the others fall back to a neutral value.
struct RuzoviredMeeting {
    using Instant = std::chrono::system_clock::time_point;

    // The calendar a meeting comes from.
    struct SourceCalendar {
        std::string id{};
        std::string name{};
        // The calendar's colour as the server sent it.
        std::optional<std::string> color{};

        // Nothing for anything but an object with a text "id" and "name"; a "color" that is not a
        // text only leaves the colour out. Never throws.
        static std::optional<SourceCalendar> decodeLeniently(const nlohmann::json* value);
        // {"id", "name", "color"?}.
        void encode(strictjson::ObjectWriter& out) const;

        bool operator==(const SourceCalendar&) const = default;
    };

    struct Attendee {
        std::string email{};
        std::optional<std::string> name{};

        bool operator==(const Attendee&) const = default;
    };

    // The meeting's identity: the key of its authorization, consent, decisions and recordings.
    std::string externalId{};
    std::optional<std::string> title{};
    std::optional<Instant> startsAt{};
    std::optional<Instant> endsAt{};
    // The join link of the call.
    std::optional<std::string> conferencingUrl{};
    // The server's digest of the attendee set.
    std::optional<std::string> attendeeSetHash{};
    // Nothing when the feed did not list the attendees (unlike an empty list).
    std::optional<std::vector<Attendee>> attendees{};
    std::vector<Whisper> whispers{};
    // Never negative when decoded.
    std::int64_t openItemCount = 0;
    // The conferencing provider as the server names it.
    std::optional<std::string> joinProvider{};
    // The path of the meeting's page in the workspace web application.
    std::optional<std::string> openPath{};
    std::optional<std::string> companyName{};
    std::optional<std::string> companyLogoUrl{};
    // The meeting has no external participants.
    bool isInternal = false;
    std::optional<std::string> dealName{};
    std::optional<std::string> dealStage{};
    std::optional<SourceCalendar> sourceCalendar{};
    std::optional<MeetingVisibility> visibility{};
    // The server's short text about the previous meeting.
    std::optional<std::string> lastTimeBrief{};
    // The server's flag that this is the first meeting with these people.
    std::optional<bool> lastTimeFirstMeeting{};

    // One feed row; strictjson::DecodingError when the row is not an object, "externalId" is not a
    // text, "title" or "attendeeSetHash" is present but not a text, "startsAt" or "endsAt" is
    // present but not a text, or "attendees" is present but not a list of {"email", "name"?}.
    static RuzoviredMeeting decode(const nlohmann::json& row, const std::string& path = {});

    bool operator==(const RuzoviredMeeting&) const = default;
};

}  // namespace ruzovired
