/*
 * Reads a scenario file into a DevScenario and refuses it at the first member that is missing or
 * of the wrong kind. load parses the text and hands the sections to small readers, which fetch
 * members through scenarioMember, scenarioText and scenarioCount; these throw with the section's
 * name, and load adds the file's. Optional parts that are absent take a default or a fresh id
 * instead of failing.
 */
#include "servers/dev/DevScenario.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/Uuid.h"

namespace ruzovired::testing {
namespace {

// Returns a reference into the given object, so the parsed document must outlive it. On a value
// that is no object, find gives end() and the error reads as a missing key: a list given as "user"
// is reported as user lacks "id".
const nlohmann::json& scenarioMember(const nlohmann::json& object, const char* key,
                                     const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end()) {
        throw std::runtime_error(where + " lacks \"" + key + "\"");
    }
    return *found;
}

std::string scenarioText(const nlohmann::json& object, const char* key, const std::string& where) {
    const auto& value = scenarioMember(object, key, where);
    if (!value.is_string() || value.get_ref<const std::string&>().empty()) {
        throw std::runtime_error(where + ": \"" + key + "\" must be a non-empty text");
    }
    return value.get<std::string>();
}

long long scenarioCount(const nlohmann::json& object, const char* key, const std::string& where) {
    const auto& value = scenarioMember(object, key, where);
    // A number written as 5.0 counts as floating point and is refused, as are -1 and a quoted "5".
    if (!value.is_number_integer() || value.get<long long>() < 0) {
        throw std::runtime_error(where + ": \"" + key + "\" must be a whole number, 0 or more");
    }
    return value.get<long long>();
}

// A fixed id when the scenario names one, else one made for this start of the server: a meeting the
// application recorded in an earlier run then never shows as recorded already.
std::string idOrFresh(const nlohmann::json& object, const char* key, const std::string& where,
                      const std::string& prefix) {
    return object.contains(key) ? scenarioText(object, key, where) : prefix + Uuid::random().string();
}

DevScenario::Meeting meetingOf(const nlohmann::json& meeting) {
    DevScenario::Meeting read{idOrFresh(meeting, "serverId", "meeting", ""),
                              {},
                              std::chrono::seconds(scenarioCount(meeting, "startsInSeconds", "meeting")),
                              std::chrono::seconds(scenarioCount(meeting, "durationSeconds", "meeting")),
                              scenarioMember(meeting, "row", "meeting")};
    // Must come before the key is written below: indexing by a key throws a different exception
    // type on a list, and turns a null row into an object.
    if (!read.row.is_object()) {
        throw std::runtime_error("meeting: \"row\" must be an object");
    }
    read.serverIdMadeAnew = !meeting.contains("serverId");
    // Taken before the id is written into the row, after which the key is there in both cases.
    read.externalIdMadeAnew = !read.row.contains("externalId");
    read.externalId = idOrFresh(read.row, "externalId", "meeting.row", "dev-");
    // The row and externalId carry the same id from here on; the row is a copy, so the parsed
    // document stays as it was.
    read.row["externalId"] = read.externalId;
    if (const auto fromFirstPoll = meeting.find("fromFirstPoll"); fromFirstPoll != meeting.end()) {
        if (!fromFirstPoll->is_boolean()) {
            throw std::runtime_error("meeting: \"fromFirstPoll\" must be true or false");
        }
        read.fromFirstPoll = fromFirstPoll->get<bool>();
    }
    return read;
}

// A scenario without the key has no following meeting, but one that is there must be complete;
// only its "externalId" may be left out and is then made.
std::optional<DevScenario::FollowingMeeting> followingMeetingOf(const nlohmann::json& scenario) {
    const auto following = scenario.find("followingMeeting");
    if (following == scenario.end()) {
        return std::nullopt;
    }
    DevScenario::FollowingMeeting read{
        std::chrono::seconds(scenarioCount(*following, "startsAfterSeconds", "followingMeeting")),
        scenarioMember(*following, "row", "followingMeeting")};
    if (!read.row.is_object()) {
        throw std::runtime_error("followingMeeting: \"row\" must be an object");
    }
    read.externalIdMadeAnew = !read.row.contains("externalId");
    read.row["externalId"] = idOrFresh(read.row, "externalId", "followingMeeting.row", "dev-");
    return read;
}

DevScenario::Notes notesOf(const nlohmann::json& notes) {
    const auto& hasSummary = scenarioMember(notes, "hasSummary", "notes");
    if (!hasSummary.is_boolean()) {
        throw std::runtime_error("notes: \"hasSummary\" must be true or false");
    }
    DevScenario::Notes read{static_cast<int>(scenarioCount(notes, "decisions", "notes")),
                            static_cast<int>(scenarioCount(notes, "followUps", "notes")),
                            hasSummary.get<bool>(),
                            {}};
    // An absent transcript stays empty, whereas one given as empty text is an error, since
    // scenarioText refuses it.
    if (notes.contains("transcript")) {
        read.transcript = scenarioText(notes, "transcript", "notes");
    }
    return read;
}

// Reads the fault stored under the key. Without the key the default PresignFault is returned; with
// it, "channel" and "times" are both required, and an error names the path, as in:
// faults.refusedPresigns lacks "times".
DevScenario::PresignFault presignFaultOf(const nlohmann::json& faults, const char* key) {
    DevScenario::PresignFault read;
    const auto presigns = faults.find(key);
    if (presigns == faults.end()) {
        return read;
    }
    const std::string where = std::string("faults.") + key;
    read.channel = scenarioText(*presigns, "channel", where);
    if (read.channel != "me" && read.channel != "them") {
        throw std::runtime_error(where + ": \"channel\" must be \"me\" or \"them\"");
    }
    read.times = static_cast<int>(scenarioCount(*presigns, "times", where));
    return read;
}

DevScenario::Faults faultsOf(const nlohmann::json& scenario) {
    DevScenario::Faults read;
    const auto faults = scenario.find("faults");
    if (faults == scenario.end()) {
        return read;
    }
    if (!faults->is_object()) {
        throw std::runtime_error("\"faults\" must be an object");
    }
    read.unavailablePresigns = presignFaultOf(*faults, "unavailablePresigns");
    read.refusedPresigns = presignFaultOf(*faults, "refusedPresigns");
    return read;
}

// Each row as the deals list sends it: an id that is a UUID and a name that is not blank.
nlohmann::json dealsOf(const nlohmann::json& scenario) {
    const auto deals = scenario.find("deals");
    if (deals == scenario.end()) {
        return nlohmann::json::array();
    }
    if (!deals->is_array()) {
        throw std::runtime_error("\"deals\" must be a list");
    }
    for (const auto& deal : *deals) {
        if (!deal.is_object()) {
            throw std::runtime_error("deals: each deal must be an object");
        }
        if (!Uuid::parse(scenarioText(deal, "id", "deals"))) {
            throw std::runtime_error("deals: \"id\" must be a UUID");
        }
        // A name of spaces, tabs or line breaks alone is refused, while one with other characters
        // goes through untrimmed.
        if (scenarioText(deal, "name", "deals").find_first_not_of(" \t\r\n") == std::string::npos) {
            throw std::runtime_error("deals: \"name\" must not be blank");
        }
    }
    return *deals;
}

}  // namespace

DevScenario DevScenario::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Parsing without exceptions gives a discarded value for bad or empty text, so one check
    // covers an unopened file, broken JSON and a top-level list.
    const auto json = nlohmann::json::parse(text.str(), nullptr, false);
    if (!in || !json.is_object()) {
        throw std::runtime_error(file.string() + " is no readable JSON object");
    }
    try {
        const auto& user = scenarioMember(json, "user", "scenario");
        const auto& workspace = scenarioMember(json, "workspace", "scenario");
        // A braced list is evaluated from left to right, so with several errors in a file the
        // user's is reported first, then the workspace's, and so on.
        return DevScenario{
            {scenarioText(user, "id", "user"), scenarioText(user, "email", "user"),
             scenarioText(user, "displayName", "user")},
            {scenarioText(workspace, "id", "workspace"), scenarioText(workspace, "name", "workspace"),
             scenarioText(workspace, "role", "workspace")},
            meetingOf(scenarioMember(json, "meeting", "scenario")),
            scenarioText(scenarioMember(json, "election", "scenario"), "role", "election"),
            notesOf(scenarioMember(json, "notes", "scenario")),
            faultsOf(json),
            followingMeetingOf(json),
            dealsOf(json)};
    } catch (const std::runtime_error& error) {
        // Puts the file in front, as in: scenario.json: meeting: "row" must be an object.
        throw std::runtime_error(file.string() + ": " + error.what());
    }
}

}  // namespace ruzovired::testing
