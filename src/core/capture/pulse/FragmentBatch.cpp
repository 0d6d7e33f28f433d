/*
 * Collects raw bytes in one vector and cuts them into PCM buffers of whole frames. Blocks enter
 * through take(), and both handOnFragment() and flush() leave through handOn(), differing only in
 * how much must have gathered first.
 */
#include "capture/pulse/FragmentBatch.h"

#include <algorithm>
#include <utility>

namespace ruzovired {

FragmentBatch::FragmentBatch(const PcmFormat& format, std::uint32_t fragmentFrames)
    : format_(format),
      frameBytes_(std::max<std::size_t>(1, format.bytesPerFrame())),
      fragmentBytes_(frameBytes_ * std::max<std::uint32_t>(1, fragmentFrames)) {
    gathered_.reserve(fragmentBytes_);
}

// Rounds up to whole frames: with 4-byte frames and a 400-byte fragment, 398 gathered bytes leave
// 2 missing, which counts as 1 frame.
std::uint32_t FragmentBatch::framesShortOfFragment() const {
    const std::size_t missing = fragmentBytes_ - std::min(fragmentBytes_, gathered_.size());
    return static_cast<std::uint32_t>((missing + frameBytes_ - 1) / frameBytes_);
}

void FragmentBatch::append(std::span<const std::uint8_t> bytes, const Handler& onBuffer) {
    take(bytes);
    handOnFragment(onBuffer);
}

void FragmentBatch::take(std::span<const std::uint8_t> bytes) {
    gathered_.insert(gathered_.end(), bytes.begin(), bytes.end());
}

void FragmentBatch::handOnFragment(const Handler& onBuffer) {
    if (gathered_.size() >= fragmentBytes_) {
        handOn(onBuffer);
    }
}

void FragmentBatch::flush(const Handler& onBuffer) {
    if (gathered_.size() >= frameBytes_) {
        handOn(onBuffer);
    }
}

// With 4-byte frames, 10 gathered bytes give a buffer of 2 frames and keep 2 bytes. The remainder
// is in place before `onBuffer` runs; without a handler the whole frames are dropped.
void FragmentBatch::handOn(const Handler& onBuffer) {
    const std::size_t whole = gathered_.size() / frameBytes_ * frameBytes_;
    std::vector<std::uint8_t> rest(gathered_.begin() + static_cast<std::ptrdiff_t>(whole), gathered_.end());
    rest.reserve(fragmentBytes_);
    gathered_.resize(whole);
    PcmBuffer buffer{format_, static_cast<std::uint32_t>(whole / frameBytes_),
                     std::exchange(gathered_, std::move(rest))};
    if (onBuffer) {
        onBuffer(std::move(buffer));
    }
}

}  // namespace ruzovired
