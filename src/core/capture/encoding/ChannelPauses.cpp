/*
 * Converts pause points to and from JSON, with one template pair behind the overloads for both
 * JSON types. Each point becomes its own object in the array, in list order, and decoding keeps
 * that order.
 */
#include "capture/encoding/ChannelPauses.h"

#include "capture/encoding/JsonFields.h"

namespace ruzovired {
namespace {

template <class Json>
void encode(Json& json, const ChannelPauses& pauses) {
    Json points = Json::array();
    for (const auto& point : pauses.points) {
        Json item = Json::object();
        item["frame"] = point.frame;
        item["gapSeconds"] = point.gapSeconds;
        points.push_back(std::move(item));
    }
    // Key order in ordered_json output follows these assignments.
    json = Json::object();
    json["sampleRate"] = pauses.sampleRate;
    json["totalFrames"] = pauses.totalFrames;
    json["points"] = std::move(points);
}

template <class Json>
void decode(const Json& json, ChannelPauses& pauses) {
    ChannelPauses result;
    result.sampleRate = jsonfields::number(json, "sampleRate");
    result.totalFrames = jsonfields::integer(json, "totalFrames");
    for (const auto& item : jsonfields::array(json, "points")) {
        // The two fields are read by different rules: a gapSeconds of 1.5 is accepted, but a frame
        // of 1.5 throws, since a position must be whole.
        result.points.push_back({jsonfields::integer(item, "frame"), jsonfields::number(item, "gapSeconds")});
    }
    // Reached only once every point has been read; an earlier throw leaves the caller's pauses
    // untouched.
    pauses = std::move(result);
}

}  // namespace

void to_json(nlohmann::json& json, const ChannelPauses& pauses) {
    encode(json, pauses);
}
void to_json(nlohmann::ordered_json& json, const ChannelPauses& pauses) {
    encode(json, pauses);
}
void from_json(const nlohmann::json& json, ChannelPauses& pauses) {
    decode(json, pauses);
}
void from_json(const nlohmann::ordered_json& json, ChannelPauses& pauses) {
    decode(json, pauses);
}

}  // namespace ruzovired
