#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace ruzovired {

namespace strictjson {
class ObjectWriter;
}

// One of the user's connected calendars with the user's choice for it: whether the server reads it
// for the meetings feed and whether its meetings are shared with the workspace team. A plain value.
struct CalendarSelection {
    std::string id{};
    std::string name{};
    // The calendar's colour as the server sent it.
    std::optional<std::string> color{};
    // The server's description of the user's access, passed on unchanged.
    std::string accessRole{};
    bool primary = false;
    // The server reads this calendar for the meetings feed.
    bool selected = false;
    // The calendar's meetings are shared with the workspace team ("visible_to_team").
    bool visibleToTeam = false;
    // The user may change `selected`.
    bool selectable = false;

    // strictjson::DecodingError when a field other than "color" is missing or of another kind; a
    // "color" that is not a text is left out.
    static CalendarSelection decode(const nlohmann::json& value);
    // "id", "name", "color"?, "accessRole", "primary", "selected", "selectable", "visible_to_team".
    void encode(strictjson::ObjectWriter& out) const;

    bool operator==(const CalendarSelection&) const = default;
};

}  // namespace ruzovired
