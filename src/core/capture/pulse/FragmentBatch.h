#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "capture/encoding/PcmBuffer.h"

namespace ruzovired {

// Gathers the blocks a record stream delivers, however small the server cuts them, into buffers of
// at least one fragment, so that the audio crosses to the next thread once per fragment instead of
// once per block. Bytes keep their order; only whole frames are handed on, a trailing part of a
// frame waiting for its rest. Not thread-safe: its stream uses it under the connection's loop lock.
class FragmentBatch {
  public:
    using Handler = std::function<void(PcmBuffer)>;

    // `fragmentFrames` of at least one frame.
    FragmentBatch(const PcmFormat& format, std::uint32_t fragmentFrames);

    const PcmFormat& format() const { return format_; }
    // The frames still to come before a fragment is gathered; 0 once it is.
    std::uint32_t framesShortOfFragment() const;
    // Appends `bytes`; hands on everything gathered once it reaches a fragment.
    void append(std::span<const std::uint8_t> bytes, const Handler& onBuffer);
    // Appends `bytes` and hands on nothing yet: a reader that takes many blocks at once hands them on
    // together afterwards, with handOnFragment().
    void take(std::span<const std::uint8_t> bytes);
    // Hands on everything gathered if it reaches a fragment.
    void handOnFragment(const Handler& onBuffer);
    // Hands on the whole frames gathered so far, if any: before the stream stops, moves or fails,
    // so that nothing it delivered stays behind.
    void flush(const Handler& onBuffer);

  private:
    void handOn(const Handler& onBuffer);

    PcmFormat format_;
    std::size_t frameBytes_;
    std::size_t fragmentBytes_;
    std::vector<std::uint8_t> gathered_;
};

}  // namespace ruzovired
