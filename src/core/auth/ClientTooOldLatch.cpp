/*
 * Stores the first refusal under a mutex and runs the callback only for the call that stored it.
 */
#include "auth/ClientTooOldLatch.h"

#include <utility>

namespace ruzovired {

ClientTooOldLatch::ClientTooOldLatch(OnFirstLatch onFirstLatch) : onFirstLatch_(std::move(onFirstLatch)) {}

bool ClientTooOldLatch::latch(const ClientTooOld& refusal) {
    {
        std::lock_guard guard(lock_);
        if (latched_) {
            return false;
        }
        latched_ = refusal;
    }
    // The lock is already released, so the callback may call isLatched or refusal; std::mutex is
    // not recursive.
    if (onFirstLatch_) {
        onFirstLatch_(refusal);
    }
    return true;
}

bool ClientTooOldLatch::isLatched() const {
    std::lock_guard guard(lock_);
    return latched_.has_value();
}

std::optional<ClientTooOld> ClientTooOldLatch::refusal() const {
    std::lock_guard guard(lock_);
    return latched_;
}

}  // namespace ruzovired
