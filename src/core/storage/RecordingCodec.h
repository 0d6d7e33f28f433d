#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "support/RawValue.h"

namespace ruzovired {

// How a recording's audio is encoded. There is one codec; the record names it so a later one can
// be told apart.
enum class RecordingCodec {
    aacLcSpeech,  // AAC-LC in ADTS frames, mono, 32 kbit/s per channel
};

template <>
struct RawValues<RecordingCodec> {
    static constexpr auto entries = std::to_array<std::pair<RecordingCodec, std::string_view>>({
        {RecordingCodec::aacLcSpeech, "aac-lc-speech"},
    });
};

// The extension of the plain audio copies staged for upload.
constexpr std::string_view fileExtension(RecordingCodec /*codec*/) {
    return "aac";
}
// The extension of every sealed channel, envelope and transcript file.
constexpr std::string_view encryptedChannelExtension(RecordingCodec /*codec*/) {
    return "aenc";
}
constexpr int bitsPerSecondPerChannel(RecordingCodec /*codec*/) {
    return 32000;
}
// Disk needed for one hour of both channels: 2 × 32,000 bit/s × 3,600 s ÷ 8.
constexpr double approximateMegabytesPerHourDual(RecordingCodec /*codec*/) {
    return 28.8;
}

}  // namespace ruzovired
