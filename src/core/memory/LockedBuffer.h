#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

namespace ruzovired {

// Zero-filled memory that is kept out of swap where the system allows it and wiped before it is
// freed, so raw audio never outlives its use in a readable form. A refused lock (over the process's
// locked-memory limit) is reported once on standard error and the memory is used unlocked.
class LockedBuffer {
  public:
    // Nothing for a byte count below 1 or when no memory could be had.
    static std::optional<LockedBuffer> allocateLocked(std::ptrdiff_t byteCount);

    // Wipes, unlocks and frees memory that allocateLocked handed out; the destructor's work, for
    // memory held elsewhere.
    static void release(void* pointer, std::size_t byteCount, bool locked);

    // Runs `body` with scratch memory of `byteCount` bytes that is released on every way out.
    // Nothing (false for a body without result) when the byte count is below 1.
    template <class Body>
    static auto withLockedBytes(std::ptrdiff_t byteCount, Body&& body);

    // Runs `body` with a read-only copy of `bytes` in locked memory, released on every way out.
    // Empty bytes reach the body as an empty view. False when no memory could be had.
    template <class Body>
    static bool withLockedCopyOfData(std::span<const std::uint8_t> bytes, Body&& body);

    LockedBuffer(LockedBuffer&& other) noexcept;
    LockedBuffer& operator=(LockedBuffer&& other) noexcept;
    LockedBuffer(const LockedBuffer&) = delete;
    LockedBuffer& operator=(const LockedBuffer&) = delete;
    ~LockedBuffer();

    // Test seam: the call that locks memory into RAM (mlock unless replaced); null restores it.
    // Returns the call it replaced.
    using MemoryLockCall = int (*)(const void* address, std::size_t length);
    static MemoryLockCall setMemoryLockCallForTesting(MemoryLockCall call);

    std::uint8_t* data() { return pointer_; }
    const std::uint8_t* data() const { return pointer_; }
    std::size_t size() const { return size_; }
    bool isLocked() const { return locked_; }

  private:
    LockedBuffer(std::uint8_t* pointer, std::size_t size, bool locked);
    void reset() noexcept;

    std::uint8_t* pointer_;
    std::size_t size_;
    bool locked_;
};

template <class Body>
auto LockedBuffer::withLockedBytes(std::ptrdiff_t byteCount, Body&& body) {
    using Result = std::invoke_result_t<Body, void*>;
    auto buffer = allocateLocked(byteCount);
    if constexpr (std::is_void_v<Result>) {
        if (!buffer) {
            return false;
        }
        std::forward<Body>(body)(static_cast<void*>(buffer->data()));
        return true;
    } else {
        if (!buffer) {
            return std::optional<Result>();
        }
        return std::optional<Result>(std::forward<Body>(body)(static_cast<void*>(buffer->data())));
    }
}

template <class Body>
bool LockedBuffer::withLockedCopyOfData(std::span<const std::uint8_t> bytes, Body&& body) {
    if (bytes.empty()) {
        std::forward<Body>(body)(std::span<const std::uint8_t>());
        return true;
    }
    auto buffer = allocateLocked(static_cast<std::ptrdiff_t>(bytes.size()));
    if (!buffer) {
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), buffer->data());
    std::forward<Body>(body)(std::span<const std::uint8_t>(buffer->data(), buffer->size()));
    return true;
}

}  // namespace ruzovired
