/*
 * Converts an authorization to and from JSON and compares its attendee set with a meeting's.
 * decode only parses and leaves the rest to fromJSON. Key names and optional fields must agree
 * between fromJSON and toJSON, so a change to one needs the same change in the other.
 */
#include "consent/RecordingAuthorization.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "consent/LedgerInstant.h"
#include "meetings/RuzoviredMeeting.h"
#include "support/StrictJson.h"

namespace ruzovired {

namespace {

std::optional<int> optionalVersion(const strictjson::ObjectReader& reader) {
    const auto value = reader.optionalInteger("disclosureTextVersion");
    if (!value) {
        return std::nullopt;
    }
    // Checked before the cast, which would silently turn a value outside int into another: with a
    // 32-bit int, 2147483647 passes and 2147483648 is refused.
    if (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
        reader.fail("disclosureTextVersion", "out of range");
    }
    return static_cast<int>(*value);
}

}  // namespace

AttendeeSetComparison RecordingAuthorization::attendeeSet(const RuzoviredMeeting& meeting) const {
    // A hash missing on either side proves nothing about the attendees, so the answer is unknown
    // and not changed.
    if (!attendeeSetHash || !meeting.attendeeSetHash) {
        return AttendeeSetComparison::unknown;
    }
    return *attendeeSetHash == *meeting.attendeeSetHash ? AttendeeSetComparison::unchanged
                                                        : AttendeeSetComparison::changed;
}

RecordingAuthorization RecordingAuthorization::decode(std::string_view json) {
    return fromJSON(strictjson::parse(json));
}

RecordingAuthorization RecordingAuthorization::fromJSON(const nlohmann::json& object) {
    const strictjson::ObjectReader reader(object);
    // Braced initializers run in the order written, so of several bad keys the first one listed is
    // reported.
    return RecordingAuthorization{
        .authorizationId = reader.string("authorizationId"),
        .meetingId = reader.string("meetingId"),
        .attendeeSetHash = reader.optionalString("attendeeSetHash"),
        .assertedAt = requireInstant(reader, "assertedAt"),
        .expiresAt = requireInstant(reader, "expiresAt"),
        .superseded = reader.optionalBoolean("superseded").value_or(false),
        .disclosureTextVersion = optionalVersion(reader),
        .mintedByDeviceId = reader.optionalString("mintedByDeviceId"),
    };
}

void RecordingAuthorization::toJSON(nlohmann::ordered_json& target) const {
    strictjson::ObjectWriter writer(target);
    writer.string("authorizationId", authorizationId);
    writer.string("meetingId", meetingId);
    if (attendeeSetHash) {
        writer.string("attendeeSetHash", *attendeeSetHash);
    }
    // Digits below the millisecond are lost here: 10:00:00.123456 is written as 10:00:00.123, so a
    // fresh record equals its stored copy only if its instants were quantized.
    writer.string("assertedAt", ledgerInstantText(assertedAt));
    writer.string("expiresAt", ledgerInstantText(expiresAt));
    writer.boolean("superseded", superseded);
    if (disclosureTextVersion) {
        writer.integer("disclosureTextVersion", *disclosureTextVersion);
    }
    if (mintedByDeviceId) {
        writer.string("mintedByDeviceId", *mintedByDeviceId);
    }
}

}  // namespace ruzovired
