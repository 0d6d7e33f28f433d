#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace ruzovired {

// The runs of microphone frames that were generated silence during device outages, so they can be
// told from real silence. JSON: {"sampleRate", "totalFrames", "segments": [{"startFrame",
// "frameCount"}]}.
struct ChannelFill {
    struct Segment {
        std::int64_t startFrame = 0;
        std::int64_t frameCount = 0;

        std::int64_t endFrame() const { return startFrame + frameCount; }
        bool operator==(const Segment&) const = default;
    };

    double sampleRate = 0;
    std::int64_t totalFrames = 0;
    std::vector<Segment> segments;

    bool operator==(const ChannelFill&) const = default;
};

// Decoding throws SideDataDecodingError.
void to_json(nlohmann::json& json, const ChannelFill& fill);
void to_json(nlohmann::ordered_json& json, const ChannelFill& fill);
void from_json(const nlohmann::json& json, ChannelFill& fill);
void from_json(const nlohmann::ordered_json& json, ChannelFill& fill);

}  // namespace ruzovired
