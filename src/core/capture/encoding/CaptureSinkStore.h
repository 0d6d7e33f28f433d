#pragma once

#include <cstdint>
#include <span>

#include "capture/encoding/ChannelEnvelope.h"
#include "capture/encoding/ChannelFill.h"
#include "capture/encoding/ChannelPauses.h"
#include "storage/RecordingChannel.h"
#include "support/Uuid.h"

namespace ruzovired {

// Where the capture sink puts a recording: the encoded channel streams, the side data and the
// finalization. Every operation throws on failure.
class CaptureSinkStore {
  public:
    virtual ~CaptureSinkStore() = default;

    // Appends the bytes to the channel's stored stream after everything appended before. A thrown
    // error means they were not appended.
    virtual void appendChannel(RecordingChannel channel, const Uuid& itemId,
                               std::span<const std::uint8_t> compressedAudio) = 0;
    virtual void writeEnvelope(const ChannelEnvelope& envelope, RecordingChannel channel,
                               const Uuid& itemId) = 0;
    virtual void writeMeFill(const ChannelFill& fill, const Uuid& itemId) = 0;
    virtual void writePauses(const ChannelPauses& pauses, RecordingChannel channel, const Uuid& itemId) = 0;
    // Marks the recording finished with its duration; returns its upload identifier.
    virtual Uuid finalize(const Uuid& itemId, std::int64_t durationSeconds) = 0;
};

}  // namespace ruzovired
