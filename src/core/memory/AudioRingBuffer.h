#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "memory/LockedBuffer.h"

namespace ruzovired {

// A fixed ring of bytes in locked memory that keeps the newest audio of one channel. Written from a
// capture thread and read from any thread; the memory is wiped when the ring goes away.
class AudioRingBuffer {
  public:
    // `capacityBytes` must be above 0.
    explicit AudioRingBuffer(std::ptrdiff_t capacityBytes);
    AudioRingBuffer(const AudioRingBuffer&) = delete;
    AudioRingBuffer& operator=(const AudioRingBuffer&) = delete;

    std::ptrdiff_t capacityBytes() const { return static_cast<std::ptrdiff_t>(capacity_); }
    bool isLocked() const { return storage_.isLocked(); }

    // Appends the bytes, overwriting the oldest ones once the ring is full.
    void write(std::span<const std::uint8_t> bytes);
    // A copy of up to `maxCount` of the newest bytes, oldest first; the ring is unchanged.
    std::vector<std::uint8_t> peekLatest(std::ptrdiff_t maxCount) const;

  private:
    static LockedBuffer makeStorage(std::ptrdiff_t capacityBytes);

    std::size_t capacity_;
    LockedBuffer storage_;
    mutable std::mutex mutex_;
    std::size_t writeIndex_ = 0;
    std::size_t available_ = 0;
};

}  // namespace ruzovired
