#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace ruzovired {

// One meeting hidden for the whole workspace, as the hidden list names it. A plain value; its texts
// are other people's and are kept as given.
struct HiddenMeeting {
    using Instant = std::chrono::system_clock::time_point;

    // What a restore takes.
    std::string id{};
    std::optional<std::string> title{};
    std::optional<Instant> startsAt{};
    std::optional<Instant> hiddenAt{};
    // The workspace member who hid it.
    std::optional<std::string> hiddenBy{};
    std::optional<std::string> calendarId{};

    // One element of the list (snake-case keys); strictjson::DecodingError only when it is not an
    // object or has no text "id". Every other key that is missing, null, of another type or (for
    // times) not a timestamp is absent.
    static HiddenMeeting decode(const nlohmann::json& value, const std::string& path = {});

    bool operator==(const HiddenMeeting&) const = default;
};

}  // namespace ruzovired
