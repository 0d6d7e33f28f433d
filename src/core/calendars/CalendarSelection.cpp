/*
 * Translates a calendar selection from and to a JSON object. Reading is strict for each field but
 * the colour, so one bad field throws and no half-filled value comes back.
 */
#include "calendars/CalendarSelection.h"

#include <nlohmann/json.hpp>

#include "support/LenientJson.h"
#include "support/StrictJson.h"

namespace ruzovired {

CalendarSelection CalendarSelection::decode(const nlohmann::json& value) {
    const strictjson::ObjectReader in(value);
    return CalendarSelection{.id = in.string("id"),
                             .name = in.string("name"),
                             .color = lenientjson::string(in, "color"),
                             .accessRole = in.string("accessRole"),
                             .primary = in.boolean("primary"),
                             .selected = in.boolean("selected"),
                             .visibleToTeam = in.boolean("visible_to_team"),
                             .selectable = in.boolean("selectable")};
}

void CalendarSelection::encode(strictjson::ObjectWriter& out) const {
    out.string("id", id);
    out.string("name", name);
    // An absent colour omits the key instead of writing a null, and decode reads the missing key
    // back as absent.
    if (color) {
        out.string("color", *color);
    }
    out.string("accessRole", accessRole);
    out.boolean("primary", primary);
    out.boolean("selected", selected);
    out.boolean("selectable", selectable);
    out.boolean("visible_to_team", visibleToTeam);
}

}  // namespace ruzovired
