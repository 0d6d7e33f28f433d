#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "upload/AudioTransferResult.h"

namespace ruzovired {

// Turns a transport's completion callbacks into awaited results: one waiter per item key, the last
// progress of every key, and the orphan strikes of the background reconcile. Thread-safe; one lock
// guards the three maps, and a waiter is resumed (and onRegistered called) only after it is released.
class TransferWaiters {
  public:
    static constexpr int kRequiredOrphanStrikes = 2;
    static constexpr const char* kReconciledMessage = "reconciled: transfer completion was not delivered";

    // Registers the caller as the key's waiter, calls onRegistered (which starts the transfer) and
    // blocks until the key's result is delivered. A key that already has a waiter is refused at once
    // with no status, its progress so far and "a transfer for <KEY> is already in flight".
    AudioTransferResult awaitCompletion(const std::string& key, const std::function<void()>& onRegistered);

    void finish(const std::string& key, const AudioTransferResult& result);
    void recordProgress(const std::string& key, std::int64_t bytesSent);
    void recordProgress(const std::map<std::string, std::int64_t>& progress);
    // Resolves the waiters missing from liveKeys at kRequiredOrphanStrikes consecutive calls;
    // returns how many it resolved.
    int reconcile(const std::set<std::string>& liveKeys);

    bool isIdle() const;
    std::set<std::string> pendingKeys() const;
    std::int64_t progress(const std::string& key) const;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::promise<AudioTransferResult>> waiters_;
    std::map<std::string, std::int64_t> progress_;
    std::map<std::string, int> orphanStrikes_;
};

}  // namespace ruzovired
