#pragma once

#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace ruzovired {

// The peak level of every window of a channel, so silence can be found without decoding audio.
// JSON: {"windowDuration": seconds, "peaksData": base64 of little-endian Float32 peaks}.
struct ChannelEnvelope {
    double windowDuration = 0;
    std::vector<float> peaks;

    bool operator==(const ChannelEnvelope&) const = default;
};

// Decoding throws SideDataDecodingError; a peaks blob that is not whole Float32s fails on
// "peaksData" with "peak blob length <n> is not a whole number of Float32s".
void to_json(nlohmann::json& json, const ChannelEnvelope& envelope);
void to_json(nlohmann::ordered_json& json, const ChannelEnvelope& envelope);
void from_json(const nlohmann::json& json, ChannelEnvelope& envelope);
void from_json(const nlohmann::ordered_json& json, ChannelEnvelope& envelope);

}  // namespace ruzovired
