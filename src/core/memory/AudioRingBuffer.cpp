/*
 * Keeps the newest bytes of a stream in a fixed ring. write() copies in at the write position and
 * moves it on; peekLatest() counts back from that position. Both hold the mutex, so a reader never
 * sees half a write.
 */
#include "memory/AudioRingBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace ruzovired {

LockedBuffer AudioRingBuffer::makeStorage(std::ptrdiff_t capacityBytes) {
    if (capacityBytes < 1) {
        // Callers pass fixed positive sizes; anything else is a fault in the caller.
        std::abort();
    }
    auto buffer = LockedBuffer::allocateLocked(capacityBytes);
    if (!buffer) {
        throw std::bad_alloc();
    }
    return std::move(*buffer);
}

AudioRingBuffer::AudioRingBuffer(std::ptrdiff_t capacityBytes)
    : capacity_(static_cast<std::size_t>(capacityBytes)), storage_(makeStorage(capacityBytes)) {}

void AudioRingBuffer::write(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        // A step stops at the ring's end: with capacity 8 and position 6, five bytes go in as 2 at
        // 6 and 3 at 0.
        const std::size_t step = std::min(capacity_ - writeIndex_, bytes.size() - offset);
        std::copy_n(bytes.data() + offset, step, storage_.data() + writeIndex_);
        offset += step;
        writeIndex_ = (writeIndex_ + step) % capacity_;
        available_ = std::min(available_ + step, capacity_);
    }
}

std::vector<std::uint8_t> AudioRingBuffer::peekLatest(std::ptrdiff_t maxCount) const {
    std::lock_guard lock(mutex_);
    if (maxCount < 1 || available_ == 0) {
        return {};
    }
    const std::size_t count = std::min(available_, static_cast<std::size_t>(maxCount));
    // Adding the capacity first keeps the unsigned subtraction from wrapping: capacity 8, position
    // 3 and count 5 start at 6, giving 2 bytes from there and 3 from 0.
    const std::size_t start = (writeIndex_ + capacity_ - count) % capacity_;
    std::vector<std::uint8_t> out(count);
    const std::size_t first = std::min(count, capacity_ - start);
    std::copy_n(storage_.data() + start, first, out.data());
    std::copy_n(storage_.data(), count - first, out.data() + first);
    return out;
}

}  // namespace ruzovired
