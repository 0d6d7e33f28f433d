#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace ruzovired::testing {

// What the development server remembers of a workspace, as a plain value that reads from and writes
// to JSON, so that a server started again over the same state folder carries on where the last one
// stopped: the ids and start of the scenario's meeting, the devices it registered, the unplanned
// meetings it minted, the earlier occurrences of the scenario's meeting, the uploads it presigned
// (with what arrived of each), the channels finalized, the notes, the transcript's delivery, the
// calendar's switches and the meetings hidden. fromJson() throws std::runtime_error on a document
// that is not such a state.
struct DevServerState {
    using Instant = std::chrono::system_clock::time_point;

    struct Upload {
        // Path and signature query, as the PUT must present them.
        std::string target;
        std::string channel;
        // The server's id of the meeting, or the external id the presign named it by.
        std::string meetingId;
        // The length of the last whole body that presented the signature; nothing before one.
        std::optional<std::int64_t> received;
    };
    // A meeting the server knows besides the scenario's current ones, by external id.
    struct KnownMeeting {
        std::string meetingId;
        std::string title;
        // Minted for a recording started by hand; otherwise an earlier occurrence of the scenario's
        // meeting.
        bool adhoc = false;
        bool ended = false;
        bool cancelled = false;
        // The last classification's revision.
        std::optional<std::int64_t> revision;
    };

    std::string meetingServerId;
    std::string meetingExternalId;
    // Empty without a following meeting.
    std::string followingExternalId;
    // Nothing until a meeting counted from the first poll is first asked for.
    std::optional<Instant> meetingStartsAt;
    // By external id.
    std::map<std::string, Instant> hiddenAt;
    // Registration instants (as sent) by device id.
    std::map<std::string, std::string> registeredAt;
    std::map<std::string, Upload> uploads;
    std::map<std::string, KnownMeeting> knownMeetings;
    // The channels of the scenario's current meeting finalized so far.
    std::set<std::string> finalizedChannels;
    int unavailablePresignsAnswered = 0;
    int refusedPresignsAnswered = 0;
    std::optional<Instant> notesReadyAt;
    std::string transcriptDeliveryId;
    bool transcriptAcknowledged = false;
    bool calendarSelected = true;
    bool calendarVisibleToTeam = true;

    nlohmann::json toJson() const;
    static DevServerState fromJson(const nlohmann::json& document);
};

}  // namespace ruzovired::testing
