#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "capture/encoding/AudioEncoding.h"
#include "capture/encoding/CaptureFormat.h"

namespace ruzovired {

// Encodes one channel's PCM to mono AAC-LC at 32 kbit/s, every packet in its own 7-byte ADTS frame
// without CRC. Only the first channel of the capture format is encoded. Errors are
// CaptureError::sourceFailed.
class AACEncoder final : public AudioEncoding {
  public:
    static constexpr int bitRate = 32000;

    // Accepts 32-bit float or 16-bit integer samples at an MPEG-4 sampling frequency.
    explicit AACEncoder(const CaptureFormat& captureFormat);
    ~AACEncoder() override;
    AACEncoder(const AACEncoder&) = delete;
    AACEncoder& operator=(const AACEncoder&) = delete;

    // Whole ADTS frames for the packets this chunk completes; empty after finish().
    std::vector<std::uint8_t> encode(std::span<const std::uint8_t> pcm) override;
    // Flushes the encoder; a second call returns nothing.
    std::vector<std::uint8_t> finish() override;

    // The ADTS header of a frame carrying `payloadBytes`; nothing for a rate that is not an MPEG-4
    // sampling frequency or a payload too long for the 13-bit length field.
    static std::optional<std::array<std::uint8_t, 7>> adtsHeader(std::size_t payloadBytes, double sampleRate);

  private:
    struct Codec;

    // The first channel's samples of every whole frame, as floats; returns the frame count.
    std::size_t firstChannelSamples(std::span<const std::uint8_t> pcm, std::vector<float>& samples) const;

    std::unique_ptr<Codec> codec_;
    double sampleRate_;
    int bytesPerSample_;
    std::uint32_t sourceChannelCount_;
    bool sourceIsInterleaved_;
    std::mutex mutex_;
    bool spent_ = false;
};

}  // namespace ruzovired
