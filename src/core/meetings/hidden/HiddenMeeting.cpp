/*
 * Reads one hidden-list element, strict about the id and lenient about the rest. An entry without
 * an id could not be restored, so it throws, while a "starts_at" holding a number just leaves
 * `startsAt` empty and the entry stays usable.
 */
#include "meetings/hidden/HiddenMeeting.h"

#include <nlohmann/json.hpp>

#include "meetings/MeetingTimestamp.h"
#include "support/LenientJson.h"
#include "support/StrictJson.h"

namespace ruzovired {

HiddenMeeting HiddenMeeting::decode(const nlohmann::json& value, const std::string& path) {
    const strictjson::ObjectReader element(value, path);
    HiddenMeeting meeting;
    meeting.id = element.string("id");
    meeting.title = lenientjson::string(element, "title");
    meeting.startsAt = MeetingTimestamp::parse(lenientjson::string(element, "starts_at"));
    meeting.hiddenAt = MeetingTimestamp::parse(lenientjson::string(element, "hidden_at"));
    meeting.hiddenBy = lenientjson::string(element, "hidden_by");
    meeting.calendarId = lenientjson::string(element, "calendar_id");
    return meeting;
}

}  // namespace ruzovired
