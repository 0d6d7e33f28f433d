/*
 * Lets a thread block on a future until another thread reports the result for the same key.
 * awaitCompletion stores a promise, and either finish or reconcile takes it out of the map under
 * the lock and fulfils it afterwards, so a promise is resolved once. Progress entries outlive
 * their waiter and can still be read after the transfer has ended.
 */
#include "upload/TransferWaiters.h"

#include <utility>
#include <vector>

namespace ruzovired {

namespace {

std::int64_t progressOrZero(const std::map<std::string, std::int64_t>& map, const std::string& key) {
    const auto found = map.find(key);
    return found == map.end() ? 0 : found->second;
}

}  // namespace

AudioTransferResult TransferWaiters::awaitCompletion(const std::string& key,
                                                     const std::function<void()>& onRegistered) {
    std::future<AudioTransferResult> result;
    {
        std::unique_lock lock(mutex_);
        if (waiters_.contains(key)) {
            const std::int64_t sent = progressOrZero(progress_, key);
            lock.unlock();
            return {std::nullopt, sent, "a transfer for " + key + " is already in flight"};
        }
        // The promise is in the map before onRegistered starts the transfer, so a completion that
        // arrives even during that call finds its waiter; the future then holds the value until
        // get().
        result = waiters_[key].get_future();
    }
    onRegistered();
    return result.get();
}

void TransferWaiters::finish(const std::string& key, const AudioTransferResult& result) {
    std::optional<std::promise<AudioTransferResult>> waiter;
    {
        std::lock_guard lock(mutex_);
        if (const auto found = waiters_.find(key); found != waiters_.end()) {
            waiter = std::move(found->second);
            waiters_.erase(found);
        }
        orphanStrikes_.erase(key);
        // Written before the promise is fulfilled, so the woken caller already reads the final
        // count. This also happens for a key without a waiter.
        progress_[key] = result.bytesSent;
    }
    if (waiter) {
        waiter->set_value(result);
    }
}

void TransferWaiters::recordProgress(const std::string& key, std::int64_t bytesSent) {
    std::lock_guard lock(mutex_);
    progress_[key] = bytesSent;
}

void TransferWaiters::recordProgress(const std::map<std::string, std::int64_t>& progress) {
    std::lock_guard lock(mutex_);
    for (const auto& [key, bytes] : progress) {
        progress_[key] = bytes;
    }
}

// With two strikes required, a key missing from one call stays at strike 1; if the next call lists
// it, the count returns to 0, and if it is missing again, it is resolved. This gives a completion
// that is still on its way time to arrive.
int TransferWaiters::reconcile(const std::set<std::string>& liveKeys) {
    std::vector<std::pair<std::promise<AudioTransferResult>, std::int64_t>> orphans;
    {
        std::lock_guard lock(mutex_);
        for (auto waiter = waiters_.begin(); waiter != waiters_.end();) {
            const std::string& key = waiter->first;
            if (liveKeys.contains(key)) {
                orphanStrikes_[key] = 0;
                ++waiter;
                continue;
            }
            const int strikes = orphanStrikes_[key] + 1;
            if (strikes < kRequiredOrphanStrikes) {
                orphanStrikes_[key] = strikes;
                ++waiter;
                continue;
            }
            orphanStrikes_.erase(key);
            // The key refers into the map node, so it is used here before the erase below destroys
            // that node.
            orphans.emplace_back(std::move(waiter->second), progressOrZero(progress_, key));
            waiter = waiters_.erase(waiter);
        }
    }
    // Fulfilled outside the lock, so a woken thread can call back into this object without waiting
    // for the rest of the loop.
    for (auto& [waiter, sent] : orphans) {
        waiter.set_value({std::nullopt, sent, std::string(kReconciledMessage)});
    }
    return static_cast<int>(orphans.size());
}

bool TransferWaiters::isIdle() const {
    std::lock_guard lock(mutex_);
    return waiters_.empty();
}

std::set<std::string> TransferWaiters::pendingKeys() const {
    std::lock_guard lock(mutex_);
    std::set<std::string> keys;
    for (const auto& entry : waiters_) {
        keys.insert(entry.first);
    }
    return keys;
}

std::int64_t TransferWaiters::progress(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return progressOrZero(progress_, key);
}

}  // namespace ruzovired
