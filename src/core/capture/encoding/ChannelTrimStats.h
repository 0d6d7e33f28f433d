#pragma once

#include <string>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "capture/encoding/AudioChunk.h"
#include "capture/encoding/OffsetMap.h"

namespace ruzovired {

// How much of one channel silence trimming kept. JSON: {"channel", "sourceSeconds",
// "retainedSeconds"}.
struct ChannelTrimStats {
    std::string channel;
    double sourceSeconds = 0;
    double retainedSeconds = 0;

    ChannelTrimStats() = default;
    ChannelTrimStats(std::string channel, double sourceSeconds, double retainedSeconds)
        : channel(std::move(channel)), sourceSeconds(sourceSeconds), retainedSeconds(retainedSeconds) {}
    // The channel's text with the map's source and retained durations.
    ChannelTrimStats(AudioChunk::Channel channel, const OffsetMap& map);

    // sourceSeconds − retainedSeconds, at least 0.
    double removedSeconds() const;

    bool operator==(const ChannelTrimStats&) const = default;
};

// Decoding accepts any channel text; it throws SideDataDecodingError.
void to_json(nlohmann::json& json, const ChannelTrimStats& stats);
void to_json(nlohmann::ordered_json& json, const ChannelTrimStats& stats);
void from_json(const nlohmann::json& json, ChannelTrimStats& stats);
void from_json(const nlohmann::ordered_json& json, ChannelTrimStats& stats);

}  // namespace ruzovired
