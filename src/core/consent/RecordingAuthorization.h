#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace ruzovired {

struct RuzoviredMeeting;

// How a meeting's attendee set compares with the one an authorization was minted for.
enum class AttendeeSetComparison { unchanged, changed, unknown };

// The server's permission to record and upload one meeting.
struct RecordingAuthorization {
    using Instant = std::chrono::system_clock::time_point;

    std::string authorizationId;
    // The server's meeting id.
    std::string meetingId;
    // The server's hash of the attendee set at minting.
    std::optional<std::string> attendeeSetHash;
    Instant assertedAt;
    Instant expiresAt;
    // Kept by the authorization store: set while a revocation covers the record.
    bool superseded = false;
    std::optional<int> disclosureTextVersion;
    // The device that minted it.
    std::optional<std::string> mintedByDeviceId;

    AttendeeSetComparison attendeeSet(const RuzoviredMeeting& meeting) const;

    // The record from one JSON object. Throws strictjson::DecodingError on a missing required key,
    // a wrong type, or an instant that parses in neither form ("not an ISO-8601 instant: " and the
    // text).
    static RecordingAuthorization decode(std::string_view json);
    static RecordingAuthorization fromJSON(const nlohmann::json& object);
    // Keys in the record's order; absent optionals omitted; instants with three fraction digits.
    void toJSON(nlohmann::ordered_json& target) const;

    friend bool operator==(const RecordingAuthorization&, const RecordingAuthorization&) = default;
};

}  // namespace ruzovired
