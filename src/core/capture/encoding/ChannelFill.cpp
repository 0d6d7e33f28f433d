/*
 * Converts fill segments to and from JSON through one template pair shared by the plain and the
 * ordered JSON type. The public overloads only select the type, so a change of layout belongs in
 * the templates, in encode and decode together.
 */
#include "capture/encoding/ChannelFill.h"

#include "capture/encoding/JsonFields.h"

namespace ruzovired {
namespace {

template <class Json>
void encode(Json& json, const ChannelFill& fill) {
    Json segments = Json::array();
    for (const auto& segment : fill.segments) {
        Json item = Json::object();
        item["startFrame"] = segment.startFrame;
        item["frameCount"] = segment.frameCount;
        segments.push_back(std::move(item));
    }
    // With ordered_json the order of these assignments is the order of the keys in the output;
    // plain json sorts its keys.
    json = Json::object();
    json["sampleRate"] = fill.sampleRate;
    json["totalFrames"] = fill.totalFrames;
    json["segments"] = std::move(segments);
}

template <class Json>
void decode(const Json& json, ChannelFill& fill) {
    ChannelFill result;
    result.sampleRate = jsonfields::number(json, "sampleRate");
    result.totalFrames = jsonfields::integer(json, "totalFrames");
    // An empty array gives no segments, but a missing one throws.
    for (const auto& item : jsonfields::array(json, "segments")) {
        result.segments.push_back(
            {jsonfields::integer(item, "startFrame"), jsonfields::integer(item, "frameCount")});
    }
    // Decoding fills a local first, so a bad field in a late segment cannot leave the caller with
    // half a result.
    fill = std::move(result);
}

}  // namespace

void to_json(nlohmann::json& json, const ChannelFill& fill) {
    encode(json, fill);
}
void to_json(nlohmann::ordered_json& json, const ChannelFill& fill) {
    encode(json, fill);
}
void from_json(const nlohmann::json& json, ChannelFill& fill) {
    decode(json, fill);
}
void from_json(const nlohmann::ordered_json& json, ChannelFill& fill) {
    decode(json, fill);
}

}  // namespace ruzovired
