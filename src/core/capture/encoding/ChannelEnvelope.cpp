/*
 * Converts a peak envelope to and from JSON, packing the peaks as one base64 string of raw floats
 * instead of a JSON array. One pair of templates does the work for both JSON types, so the two
 * layouts cannot drift apart. Bytes are copied in native order in both directions, which is why
 * the build insists on a little-endian machine.
 */
#include "capture/encoding/ChannelEnvelope.h"

#include <bit>
#include <cstring>
#include <string>

#include "capture/encoding/JsonFields.h"
#include "support/Base64.h"

namespace ruzovired {
namespace {

static_assert(std::endian::native == std::endian::little, "peaks are stored as little-endian Float32s");
static_assert(sizeof(float) == 4);

template <class Json>
void encode(Json& json, const ChannelEnvelope& envelope) {
    // The peaks' own bytes are the stored blob: a long recording's envelope is not copied to encode it.
    const std::span<const std::uint8_t> blob(reinterpret_cast<const std::uint8_t*>(envelope.peaks.data()),
                                             envelope.peaks.size() * sizeof(float));
    json = Json::object();
    json["windowDuration"] = envelope.windowDuration;
    json["peaksData"] = base64Encode(blob);
}

template <class Json>
void decode(const Json& json, ChannelEnvelope& envelope) {
    const double windowDuration = jsonfields::number(json, "windowDuration");
    auto blob = base64Decode(jsonfields::string(json, "peaksData"));
    if (!blob) {
        throw SideDataDecodingError("peaksData", "peaksData is not base64");
    }
    // Four bytes make one peak: 12 bytes give 3 peaks, while 10 would leave 2 over and are
    // refused. An empty blob passes and gives no peaks.
    if (blob->size() % sizeof(float) != 0) {
        throw SideDataDecodingError("peaksData", "peak blob length " + std::to_string(blob->size()) +
                                                     " is not a whole number of Float32s");
    }
    std::vector<float> peaks(blob->size() / sizeof(float));
    // An empty vector may hand out a null pointer, which memcpy must not receive even for zero
    // bytes.
    if (!peaks.empty()) {
        std::memcpy(peaks.data(), blob->data(), blob->size());
    }
    // Assigned last, so a decode that throws leaves the caller's envelope as it was.
    envelope = ChannelEnvelope{windowDuration, std::move(peaks)};
}

}  // namespace

void to_json(nlohmann::json& json, const ChannelEnvelope& envelope) {
    encode(json, envelope);
}
void to_json(nlohmann::ordered_json& json, const ChannelEnvelope& envelope) {
    encode(json, envelope);
}
void from_json(const nlohmann::json& json, ChannelEnvelope& envelope) {
    decode(json, envelope);
}
void from_json(const nlohmann::ordered_json& json, ChannelEnvelope& envelope) {
    decode(json, envelope);
}

}  // namespace ruzovired
