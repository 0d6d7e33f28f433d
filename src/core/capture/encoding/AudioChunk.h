#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/RecordingChannel.h"
#include "support/RawValue.h"

namespace ruzovired {

// One block of PCM audio from one capture source, in that source's CaptureFormat.
struct AudioChunk {
    enum class Channel {
        me,    // the microphone
        them,  // the call's audio
    };

    Channel channel = Channel::me;
    // The source's running frame position; passed along, never computed with.
    std::uint64_t sampleTime = 0;
    // Frame count × bytesPerFrame bytes: for an interleaved format every channel, else the first.
    std::vector<std::uint8_t> data;
    // The source made this chunk up as silence to cover a device outage.
    bool isFill = false;
    // Seconds the recording was paused right before this chunk.
    double pausedSecondsBefore = 0;
    // Bytes of this channel's audio (in the chunk's format) that were lost right before it, because
    // the consumer fell behind and older chunks had to make room.
    std::uint64_t lostBytesBefore = 0;

    bool operator==(const AudioChunk&) const = default;
};

template <>
struct RawValues<AudioChunk::Channel> {
    static constexpr std::array<std::pair<AudioChunk::Channel, std::string_view>, 2> entries{{
        {AudioChunk::Channel::me, "me"},
        {AudioChunk::Channel::them, "them"},
    }};
};

constexpr RecordingChannel toRecordingChannel(AudioChunk::Channel channel) {
    return channel == AudioChunk::Channel::me ? RecordingChannel::me : RecordingChannel::them;
}

}  // namespace ruzovired
