/*
 * Hands out zeroed heap memory, locked into RAM if the system agrees, with one owner at a time.
 * allocateLocked() creates it, moves pass it on and leave the source empty, and release() ends it
 * for the destructor, move assignment and outside holders alike.
 */
#include "memory/LockedBuffer.h"

#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ruzovired {
namespace {

int systemMlock(const void* address, std::size_t length) {
    return mlock(address, length);
}

// Atomic, so that a test can swap the call while other threads allocate.
std::atomic<LockedBuffer::MemoryLockCall> lockCall{systemMlock};

}  // namespace

LockedBuffer::MemoryLockCall LockedBuffer::setMemoryLockCallForTesting(MemoryLockCall call) {
    return lockCall.exchange(call != nullptr ? call : systemMlock);
}

std::optional<LockedBuffer> LockedBuffer::allocateLocked(std::ptrdiff_t byteCount) {
    if (byteCount < 1) {
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(byteCount);
    auto* pointer = static_cast<std::uint8_t*>(std::calloc(size, 1));
    if (pointer == nullptr) {
        return std::nullopt;
    }
    if (lockCall.load()(pointer, size) == 0) {
        return LockedBuffer(pointer, size, true);
    }
    // Saved first, since fprintf may change errno.
    const int error = errno;
    std::fprintf(stderr, "LockedBuffer.mlock failed errno=%d bytes=%zu\n", error, size);
    return LockedBuffer(pointer, size, false);
}

// The order matters: wiping comes before unlocking, so the contents cannot be swapped out in
// between. Null is ignored, which lets a moved-from buffer be destroyed.
void LockedBuffer::release(void* pointer, std::size_t byteCount, bool locked) {
    if (pointer == nullptr) {
        return;
    }
    // explicit_bzero is a write the compiler may not drop as dead.
    explicit_bzero(pointer, byteCount);
    if (locked) {
        munlock(pointer, byteCount);
    }
    std::free(pointer);
}

LockedBuffer::LockedBuffer(std::uint8_t* pointer, std::size_t size, bool locked)
    : pointer_(pointer), size_(size), locked_(locked) {}

LockedBuffer::LockedBuffer(LockedBuffer&& other) noexcept
    : pointer_(std::exchange(other.pointer_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      locked_(std::exchange(other.locked_, false)) {}

LockedBuffer& LockedBuffer::operator=(LockedBuffer&& other) noexcept {
    // Without this check a self-move would free the memory it is meant to keep.
    if (this != &other) {
        // The memory held so far is wiped and freed before the new pointer replaces it.
        reset();
        pointer_ = std::exchange(other.pointer_, nullptr);
        size_ = std::exchange(other.size_, 0);
        locked_ = std::exchange(other.locked_, false);
    }
    return *this;
}

LockedBuffer::~LockedBuffer() {
    reset();
}

void LockedBuffer::reset() noexcept {
    release(pointer_, size_, locked_);
    pointer_ = nullptr;
    size_ = 0;
    locked_ = false;
}

}  // namespace ruzovired
