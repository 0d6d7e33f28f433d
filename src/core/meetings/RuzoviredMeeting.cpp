/*
 * Turns one JSON row of the calendar feed into a meeting value, and writes a source calendar back
 * as JSON fields. decode reads the row in two ways: the reader's own calls and rowAttendees let a
 * DecodingError end the whole row, while the lenientjson calls, rowWhispers and
 * SourceCalendar::decodeLeniently answer with nothing, an empty list or a default. A field moved
 * from one way to the other therefore changes which rows are refused.
 */
#include "meetings/RuzoviredMeeting.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "meetings/MeetingTimestamp.h"
#include "meetings/feed/LossyWhisperList.h"
#include "support/LenientJson.h"
#include "support/StrictJson.h"

namespace ruzovired {
namespace {

using strictjson::ObjectReader;

// A text that does not parse as a timestamp is no time at all; a value that is not a text fails.
std::optional<RuzoviredMeeting::Instant> rowInstant(const ObjectReader& row, std::string_view key) {
    return MeetingTimestamp::parse(row.optionalString(key));
}

// Keeps an absent list (nothing) apart from an empty one (a vector of size 0). A bad entry is not
// skipped: its error leaves this function and ends the decoding of the row.
std::optional<std::vector<RuzoviredMeeting::Attendee>> rowAttendees(const ObjectReader& row) {
    const auto* list = row.find("attendees");
    if (list == nullptr) {
        return std::nullopt;
    }
    if (!list->is_array()) {
        row.fail("attendees", "expected a list");
    }
    std::vector<RuzoviredMeeting::Attendee> attendees;
    attendees.reserve(list->size());
    for (std::size_t i = 0; i < list->size(); ++i) {
        // The index becomes part of the path, so the second entry is read under a path ending in
        // "[1]".
        const ObjectReader attendee((*list)[i], row.pathOf("attendees") + "[" + std::to_string(i) + "]");
        attendees.push_back({attendee.string("email"), attendee.optionalString("name")});
    }
    return attendees;
}

std::vector<Whisper> rowWhispers(const ObjectReader& row) {
    const auto* list = row.find("whispers");
    if (list == nullptr) {
        return {};
    }
    try {
        // A DecodingError for the list as a whole stops here, so the row survives and the caller
        // cannot tell undecodable whispers from absent ones.
        return LossyWhisperList::decode(*list).items;
    } catch (const strictjson::DecodingError&) {
        return {};
    }
}

}  // namespace

std::optional<RuzoviredMeeting::SourceCalendar> RuzoviredMeeting::SourceCalendar::decodeLeniently(
    const nlohmann::json* value) {
    if (value == nullptr || !value->is_object()) {
        return std::nullopt;
    }
    const ObjectReader calendar(*value);
    auto id = lenientjson::string(calendar, "id");
    auto name = lenientjson::string(calendar, "name");
    // Checked before either text is dereferenced; one of the two alone gives no calendar.
    if (!id || !name) {
        return std::nullopt;
    }
    return SourceCalendar{std::move(*id), std::move(*name), lenientjson::string(calendar, "color")};
}

void RuzoviredMeeting::SourceCalendar::encode(strictjson::ObjectWriter& out) const {
    out.string("id", id);
    out.string("name", name);
    if (color) {
        out.string("color", *color);
    }
}

RuzoviredMeeting RuzoviredMeeting::decode(const nlohmann::json& value, const std::string& path) {
    const ObjectReader row(value, path);
    RuzoviredMeeting meeting;
    meeting.externalId = row.string("externalId");
    meeting.title = row.optionalString("title");
    meeting.startsAt = rowInstant(row, "startsAt");
    meeting.endsAt = rowInstant(row, "endsAt");
    meeting.conferencingUrl = lenientjson::string(row, "conferencingUrl");
    meeting.attendeeSetHash = row.optionalString("attendeeSetHash");
    meeting.attendees = rowAttendees(row);
    meeting.whispers = rowWhispers(row);
    // An absent count becomes 0 and a negative one is raised to 0: -3 gives 0, 4 stays 4.
    meeting.openItemCount = std::max<std::int64_t>(lenientjson::integer(row, "openItemCount").value_or(0), 0);
    meeting.joinProvider = lenientjson::string(row, "joinProvider");
    meeting.openPath = lenientjson::string(row, "openPath");
    meeting.companyName = lenientjson::string(row, "companyName");
    meeting.companyLogoUrl = lenientjson::string(row, "companyLogoUrl");
    meeting.isInternal = lenientjson::boolean(row, "isInternal").value_or(false);
    meeting.dealName = lenientjson::string(row, "dealName");
    meeting.dealStage = lenientjson::string(row, "dealStage");
    meeting.sourceCalendar = SourceCalendar::decodeLeniently(row.find("source_calendar"));
    meeting.visibility = visibilityLeniently(row);
    meeting.lastTimeBrief = lenientjson::string(row, "lastTimeBrief");
    // Keeps "not said" apart from false, unlike isInternal, where an absent flag becomes false.
    meeting.lastTimeFirstMeeting = lenientjson::boolean(row, "lastTimeFirstMeeting");
    return meeting;
}

}  // namespace ruzovired
