#include "servers/dev/DevScenario.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/Uuid.h"

namespace ruzovired::testing {
namespace {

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
    if (!read.row.is_object()) {
        throw std::runtime_error("meeting: \"row\" must be an object");
    }
    read.externalId = idOrFresh(read.row, "externalId", "meeting.row", "dev-");
    read.row["externalId"] = read.externalId;
    if (const auto fromFirstPoll = meeting.find("fromFirstPoll"); fromFirstPoll != meeting.end()) {
        if (!fromFirstPoll->is_boolean()) {
            throw std::runtime_error("meeting: \"fromFirstPoll\" must be true or false");
        }
        read.fromFirstPoll = fromFirstPoll->get<bool>();
    }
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
    if (notes.contains("transcript")) {
        read.transcript = scenarioText(notes, "transcript", "notes");
    }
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
    if (const auto presigns = faults->find("unavailablePresigns"); presigns != faults->end()) {
        read.unavailablePresignChannel = scenarioText(*presigns, "channel", "faults.unavailablePresigns");
        if (read.unavailablePresignChannel != "me" && read.unavailablePresignChannel != "them") {
            throw std::runtime_error("faults.unavailablePresigns: \"channel\" must be \"me\" or \"them\"");
        }
        read.unavailablePresigns =
            static_cast<int>(scenarioCount(*presigns, "times", "faults.unavailablePresigns"));
    }
    return read;
}

}  // namespace

DevScenario DevScenario::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto json = nlohmann::json::parse(text.str(), nullptr, false);
    if (!in || !json.is_object()) {
        throw std::runtime_error(file.string() + " is no readable JSON object");
    }
    try {
        const auto& user = scenarioMember(json, "user", "scenario");
        const auto& workspace = scenarioMember(json, "workspace", "scenario");
        return DevScenario{
            {scenarioText(user, "id", "user"), scenarioText(user, "email", "user"),
             scenarioText(user, "displayName", "user")},
            {scenarioText(workspace, "id", "workspace"), scenarioText(workspace, "name", "workspace"),
             scenarioText(workspace, "role", "workspace")},
            meetingOf(scenarioMember(json, "meeting", "scenario")),
            scenarioText(scenarioMember(json, "election", "scenario"), "role", "election"),
            notesOf(scenarioMember(json, "notes", "scenario")),
            faultsOf(json)};
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(file.string() + ": " + error.what());
    }
}

}  // namespace ruzovired::testing
