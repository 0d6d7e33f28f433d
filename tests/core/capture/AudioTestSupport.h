/*
 * Makes test audio as raw bytes and reads encoded results back. A sine goes through floatBytes to
 * fit monoFormat(true), or through int16Bytes to fit monoFormat(false); mixing the pairs gives
 * bytes that the format misdescribes. On the way back, adtsFrames checks the framing of a stream
 * in memory, and probe asks the external ffprobe program, which has to be installed, about a file.
 * The helpers keep no state between calls.
 */
#pragma once

// Helpers shared by the capture tests: PCM generators, an ADTS frame walker and ffprobe.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "capture/encoding/CaptureFormat.h"
#include "common/TextFiles.h"

namespace ruzovired::testing {

inline constexpr double kPi = 3.14159265358979323846;

// `frames` mono float samples of a sine, starting at frame `first`.
inline std::vector<float> sineSamples(std::size_t frames, double rate, double hz = 440,
                                      float amplitude = 0.5F, std::size_t first = 0) {
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        // first shifts the phase, so blocks generated one after another join without a jump: 480
        // frames from 0 and then 480 from 480 equal one run of 960. The angle is computed in
        // double to stay exact at large offsets.
        samples[i] =
            amplitude * static_cast<float>(std::sin(2 * kPi * hz * static_cast<double>(first + i) / rate));
    }
    return samples;
}

// Copies the values' memory as it stands, so T must be trivially copyable and the bytes come out
// in the machine's own order.
template <class T>
std::vector<std::uint8_t> bytesOf(const std::vector<T>& values) {
    std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
    // An empty vector may hand out a null pointer, which memcpy must not get even for zero bytes.
    if (!bytes.empty()) {
        std::memcpy(bytes.data(), values.data(), bytes.size());
    }
    return bytes;
}

inline std::vector<std::uint8_t> floatBytes(const std::vector<float>& samples) {
    return bytesOf(samples);
}

inline std::vector<std::uint8_t> int16Bytes(const std::vector<float>& samples) {
    std::vector<std::int16_t> values(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Samples have to lie within -1 to 1 to fit 16 bits. 0.5 gives 16383.5, which lround takes
        // away from zero to 16384; -1 gives -32767.
        values[i] = static_cast<std::int16_t>(std::lround(samples[i] * 32767.0F));
    }
    return bytesOf(values);
}

// 48 kHz mono, 32-bit float or 16-bit integer.
inline CaptureFormat monoFormat(bool isFloat) {
    CaptureFormat format;
    format.sampleRate = 48000;
    format.channelCount = 1;
    format.bitsPerChannel = isFloat ? 32 : 16;
    format.isFloat = isFloat;
    format.bytesPerFrame = isFloat ? 4 : 2;
    return format;
}

struct AdtsFrame {
    std::size_t offset;
    std::size_t length;  // the header's aac_frame_length
};

// Walks a stream frame by frame; nothing when a frame lacks the syncword or runs past the end.
inline std::optional<std::vector<AdtsFrame>> adtsFrames(const std::vector<std::uint8_t>& stream) {
    std::vector<AdtsFrame> frames;
    std::size_t offset = 0;
    while (offset < stream.size()) {
        // Makes sure the 7 header bytes are there before reading them. The syncword is 12 bits
        // long: all of the first byte and the upper half of the second.
        if (stream.size() - offset < 7 || stream[offset] != 0xFF || (stream[offset + 1] & 0xF0) != 0xF0) {
            return std::nullopt;
        }
        // The 13-bit length is spread over three bytes as 2, 8 and 3 bits. With 0 in the first
        // part, 0x20 in the second and 0x60 in the third it is 0 + 256 + 3 = 259, header included.
        const std::size_t length = (static_cast<std::size_t>(stream[offset + 3] & 0x03) << 11) |
                                   (static_cast<std::size_t>(stream[offset + 4]) << 3) |
                                   (static_cast<std::size_t>(stream[offset + 5]) >> 5);
        // A frame of 7 bytes would be a header with no data. The lower limit also makes sure that
        // offset moves on in each round, so the loop ends.
        if (length < 8 || offset + length > stream.size()) {
            return std::nullopt;
        }
        frames.push_back({offset, length});
        offset += length;
    }
    // An empty stream gets here without a round and gives an empty list, which is not the same as
    // nothing.
    return frames;
}

// Throws when the text is not valid JSON, unlike probe, which gives nothing.
inline nlohmann::json readJson(const std::filesystem::path& path) {
    return nlohmann::json::parse(readText(path));
}

// What ffprobe reports about the first audio stream of a file.
struct ProbedStream {
    std::string codecName;
    std::string profile;
    int sampleRate = 0;
    int channels = 0;
    long packets = 0;
};

// Runs ffprobe on the file; nothing when it fails or reports no stream.
inline std::optional<ProbedStream> probe(const std::filesystem::path& path) {
    const std::string command =
        "ffprobe -v error -count_packets -select_streams a:0 -show_entries "
        "stream=codec_name,profile,sample_rate,channels,nb_read_packets -of json '" +
        path.string() + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        return std::nullopt;
    }
    std::string output;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get()) != nullptr) {
        output += buffer.data();
    }
    // Parsing without exceptions turns bad input into a discarded value. Empty output, as when
    // ffprobe is not installed, ends up there too.
    const auto json = nlohmann::json::parse(output, nullptr, false);
    if (json.is_discarded() || !json.contains("streams") || json["streams"].empty()) {
        return std::nullopt;
    }
    const auto& stream = json["streams"][0];
    ProbedStream probed;
    probed.codecName = stream.value("codec_name", "");
    probed.profile = stream.value("profile", "");
    // ffprobe writes the sample rate and the packet count as JSON strings but the channels as a
    // number, hence the different ways of reading them.
    probed.sampleRate = std::stoi(stream.value("sample_rate", "0"));
    probed.channels = stream.value("channels", 0);
    probed.packets = std::stol(stream.value("nb_read_packets", "0"));
    return probed;
}

}  // namespace ruzovired::testing
