/*
 * Builds trimming figures from an offset map and converts them to and from JSON. Only the source
 * and retained durations are stored; the removed time is worked out from them on request, so it
 * cannot disagree with them.
 */
#include "capture/encoding/ChannelTrimStats.h"

#include <algorithm>

#include "capture/encoding/JsonFields.h"

namespace ruzovired {
namespace {

template <class Json>
void encode(Json& json, const ChannelTrimStats& stats) {
    json = Json::object();
    json["channel"] = stats.channel;
    json["sourceSeconds"] = stats.sourceSeconds;
    json["retainedSeconds"] = stats.retainedSeconds;
}

template <class Json>
void decode(const Json& json, ChannelTrimStats& stats) {
    // All three fields are read before the assignment, so a throw leaves stats unchanged. The
    // order in which they are read is unspecified, so with several bad fields any of them may be
    // the one reported.
    stats = ChannelTrimStats(jsonfields::string(json, "channel"), jsonfields::number(json, "sourceSeconds"),
                             jsonfields::number(json, "retainedSeconds"));
}

}  // namespace

ChannelTrimStats::ChannelTrimStats(AudioChunk::Channel channel, const OffsetMap& map)
    : channel(rawValue(channel)),
      sourceSeconds(map.sourceDuration),
      retainedSeconds(map.retainedDuration()) {}

// With 60 s of source and 45.5 s retained this gives 14.5; with 60.02 s retained it gives 0
// instead of a negative time.
double ChannelTrimStats::removedSeconds() const {
    return std::max(0.0, sourceSeconds - retainedSeconds);
}

void to_json(nlohmann::json& json, const ChannelTrimStats& stats) {
    encode(json, stats);
}
void to_json(nlohmann::ordered_json& json, const ChannelTrimStats& stats) {
    encode(json, stats);
}
void from_json(const nlohmann::json& json, ChannelTrimStats& stats) {
    decode(json, stats);
}
void from_json(const nlohmann::ordered_json& json, ChannelTrimStats& stats) {
    decode(json, stats);
}

}  // namespace ruzovired
