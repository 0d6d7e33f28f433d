/*
 * Keeps one key in a locked buffer behind a mutex. clear zeroes the bytes but keeps the buffer, so
 * a later set needs no new allocation; filled_ is what makes get return nothing in between.
 */
#include "storage/RecordingKeyCache.h"

#include <algorithm>
#include <cstring>

namespace ruzovired {

std::shared_ptr<RecordingKeyCache> RecordingKeyCache::processWide() {
    static const auto shared = std::make_shared<RecordingKeyCache>();
    return shared;
}

std::optional<SymmetricKeyData> RecordingKeyCache::get() const {
    std::lock_guard guard(mutex_);
    if (!filled_) {
        return std::nullopt;
    }
    return SymmetricKeyData(std::span<const std::uint8_t>(memory_->data(), memory_->size()));
}

void RecordingKeyCache::set(const SymmetricKeyData& key) {
    std::lock_guard guard(mutex_);
    if (!memory_) {
        // Happens on the first set only; a refused allocation throws before filled_ changes, so
        // get still returns nothing.
        memory_ = LockedBuffer::allocateLocked(SymmetricKeyData::kByteCount);
        if (!memory_) {
            throw std::bad_alloc();
        }
    }
    std::copy(key.bytes().begin(), key.bytes().end(), memory_->data());
    filled_ = true;
}

void RecordingKeyCache::clear() {
    std::lock_guard guard(mutex_);
    if (memory_) {
        explicit_bzero(memory_->data(), memory_->size());
    }
    filled_ = false;
}

}  // namespace ruzovired
