#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace ruzovired {

// Where wall-clock time is missing from a channel's frames (a pause, or audio that was lost), and
// how much. JSON: {"sampleRate", "totalFrames", "points": [{"frame", "gapSeconds"}]}.
struct ChannelPauses {
    struct Point {
        // The first frame after the missing time.
        std::int64_t frame = 0;
        double gapSeconds = 0;

        bool operator==(const Point&) const = default;
    };

    double sampleRate = 0;
    std::int64_t totalFrames = 0;
    std::vector<Point> points;

    bool operator==(const ChannelPauses&) const = default;
};

// Decoding throws SideDataDecodingError.
void to_json(nlohmann::json& json, const ChannelPauses& pauses);
void to_json(nlohmann::ordered_json& json, const ChannelPauses& pauses);
void from_json(const nlohmann::json& json, ChannelPauses& pauses);
void from_json(const nlohmann::ordered_json& json, ChannelPauses& pauses);

}  // namespace ruzovired
