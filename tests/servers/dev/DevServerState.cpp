/*
 * Turns the server's remembered state into one JSON object and back. toJson() and fromJson() use
 * the same keys, and the small helpers come in pairs, one for each direction of a format, so a
 * change to one side needs the matching change to the other. An optional that holds nothing is
 * written as null, not left out, because reading looks up each key with at() and refuses a
 * document that lacks one. A field added to the state therefore makes documents kept before it
 * unreadable as a whole.
 */
#include "servers/dev/DevServerState.h"

#include <stdexcept>

namespace ruzovired::testing {
namespace {

using Instant = DevServerState::Instant;

// Instants as milliseconds since the epoch: exact, and free of any text format.
nlohmann::json instantJson(const std::optional<Instant>& instant) {
    if (!instant) {
        return nullptr;
    }
    // The cast drops whatever is finer than a millisecond: an instant 1.2349 s after the epoch is
    // written as 1234 and comes back as 1.234 s.
    return std::chrono::duration_cast<std::chrono::milliseconds>(instant->time_since_epoch()).count();
}

// Null is a valid answer here; a caller whose instant must exist, such as the one for hidden
// meetings, has to test for it.
std::optional<Instant> instantOf(const nlohmann::json& value) {
    if (value.is_null()) {
        return std::nullopt;
    }
    // Without this test get() would quietly turn 1234.9 into 1234.
    if (!value.is_number_integer()) {
        throw std::runtime_error("an instant is not a whole number of milliseconds");
    }
    return Instant(std::chrono::milliseconds(value.get<std::int64_t>()));
}

template <typename T>
std::optional<T> optionalOf(const nlohmann::json& value) {
    // Naming std::optional<T> on the right gives both branches a common type.
    return value.is_null() ? std::nullopt : std::optional<T>(value.get<T>());
}

nlohmann::json uploadJson(const DevServerState::Upload& upload) {
    // A received length of 0 stays a number and so remains distinct from null, which means that no
    // whole body has arrived.
    return {{"target", upload.target},
            {"channel", upload.channel},
            {"meetingId", upload.meetingId},
            {"received", upload.received ? nlohmann::json(*upload.received) : nlohmann::json(nullptr)}};
}

DevServerState::Upload uploadOf(const nlohmann::json& value) {
    // The values fill Upload by position. The first three are all strings, so reordering the
    // struct's fields would still compile and mix them up.
    return {value.at("target").get<std::string>(), value.at("channel").get<std::string>(),
            value.at("meetingId").get<std::string>(), optionalOf<std::int64_t>(value.at("received"))};
}

nlohmann::json knownMeetingJson(const DevServerState::KnownMeeting& meeting) {
    return {{"meetingId", meeting.meetingId},
            {"title", meeting.title},
            {"adhoc", meeting.adhoc},
            {"ended", meeting.ended},
            {"cancelled", meeting.cancelled},
            {"revision", meeting.revision ? nlohmann::json(*meeting.revision) : nlohmann::json(nullptr)}};
}

DevServerState::KnownMeeting knownMeetingOf(const nlohmann::json& value) {
    // Also by position: the three booleans must stay in the order in which KnownMeeting declares
    // them.
    return {value.at("meetingId").get<std::string>(),
            value.at("title").get<std::string>(),
            value.at("adhoc").get<bool>(),
            value.at("ended").get<bool>(),
            value.at("cancelled").get<bool>(),
            optionalOf<std::int64_t>(value.at("revision"))};
}

template <typename Value, typename Encode>
nlohmann::json mapJson(const std::map<std::string, Value>& map, Encode encode) {
    // Starting from an explicit object makes an empty map come out as {}; a default JSON value
    // would be null, which mapOf() refuses.
    auto object = nlohmann::json::object();
    for (const auto& [key, value] : map) {
        object[key] = encode(value);
    }
    return object;
}

template <typename Value, typename Decode>
std::map<std::string, Value> mapOf(const nlohmann::json& object, Decode decode) {
    // items() also walks arrays, with "0", "1" and so on as keys, so a list would otherwise pass
    // for a map.
    if (!object.is_object()) {
        throw std::runtime_error("a map is not an object");
    }
    std::map<std::string, Value> map;
    for (const auto& [key, value] : object.items()) {
        map.emplace(key, decode(value));
    }
    return map;
}

}  // namespace

nlohmann::json DevServerState::toJson() const {
    return {{"meetingServerId", meetingServerId},
            {"meetingExternalId", meetingExternalId},
            {"followingExternalId", followingExternalId},
            {"meetingStartsAt", instantJson(meetingStartsAt)},
            {"hiddenAt", mapJson(hiddenAt, [](Instant at) { return instantJson(at); })},
            {"registeredAt", registeredAt},
            {"uploads", mapJson(uploads, uploadJson)},
            {"knownMeetings", mapJson(knownMeetings, knownMeetingJson)},
            {"finalizedChannels", finalizedChannels},
            {"unavailablePresignsAnswered", unavailablePresignsAnswered},
            {"refusedPresignsAnswered", refusedPresignsAnswered},
            {"notesReadyAt", instantJson(notesReadyAt)},
            {"transcriptDeliveryId", transcriptDeliveryId},
            {"transcriptAcknowledged", transcriptAcknowledged},
            {"calendarSelected", calendarSelected},
            {"calendarVisibleToTeam", calendarVisibleToTeam}};
}

DevServerState DevServerState::fromJson(const nlohmann::json& document) {
    // The fields are read into a local value that is returned only once all are in, so a document
    // that fails halfway yields no partly filled state.
    try {
        DevServerState state;
        state.meetingServerId = document.at("meetingServerId").get<std::string>();
        state.meetingExternalId = document.at("meetingExternalId").get<std::string>();
        state.followingExternalId = document.at("followingExternalId").get<std::string>();
        state.meetingStartsAt = instantOf(document.at("meetingStartsAt"));
        state.hiddenAt = mapOf<Instant>(document.at("hiddenAt"), [](const nlohmann::json& at) {
            const auto instant = instantOf(at);
            if (!instant) {
                throw std::runtime_error("a hidden meeting has no instant");
            }
            return *instant;
        });
        state.registeredAt = document.at("registeredAt").get<std::map<std::string, std::string>>();
        state.uploads = mapOf<Upload>(document.at("uploads"), uploadOf);
        state.knownMeetings = mapOf<KnownMeeting>(document.at("knownMeetings"), knownMeetingOf);
        state.finalizedChannels = document.at("finalizedChannels").get<std::set<std::string>>();
        state.unavailablePresignsAnswered = document.at("unavailablePresignsAnswered").get<int>();
        state.refusedPresignsAnswered = document.at("refusedPresignsAnswered").get<int>();
        state.notesReadyAt = instantOf(document.at("notesReadyAt"));
        state.transcriptDeliveryId = document.at("transcriptDeliveryId").get<std::string>();
        state.transcriptAcknowledged = document.at("transcriptAcknowledged").get<bool>();
        state.calendarSelected = document.at("calendarSelected").get<bool>();
        state.calendarVisibleToTeam = document.at("calendarVisibleToTeam").get<bool>();
        return state;
    } catch (const nlohmann::json::exception& error) {
        // Missing keys and wrong types reach this point as the library's exceptions and leave as
        // std::runtime_error; the helpers' own errors already have that type and pass by
        // unchanged.
        throw std::runtime_error(std::string("not a state of the development server: ") + error.what());
    }
}

}  // namespace ruzovired::testing
