/*
 * Carries one PUT from request to result: a refused destination or an unreadable file returns at
 * once, otherwise the transfer is recorded, handed to the runner and awaited. The runner's worker
 * thread reports back through two callbacks, one passing progress to the waiters, the other
 * dropping the record and then releasing the waiter. Calling threads and the worker share the
 * record map, so each access takes requestMutex_.
 */
#include "upload/ForegroundAudioTransfer.h"

#include <curl/curl.h>
#include <fcntl.h>

#include <utility>

namespace ruzovired {

namespace {

std::shared_ptr<const FileDescriptor> openPutBody(const std::filesystem::path& file) {
    auto body = std::make_shared<FileDescriptor>(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    // A failed open becomes null, so callers need only test the pointer.
    return body->isOpen() ? body : nullptr;
}

}  // namespace

// An empty clock function falls back to the system clock. Both callbacks capture this, so they
// rely on the object staying alive until the runner has joined its worker.
ForegroundAudioTransfer::ForegroundAudioTransfer(CurlPutRunner::Options options, WallClock now)
    : now_(now ? std::move(now) : WallClock([] { return std::chrono::system_clock::now(); })),
      runner_(
          std::move(options),
          [this](const std::string& key, std::int64_t sent) { waiters_.recordProgress(key, sent); },
          [this](const std::string& key, const AudioTransferResult& result) { completed(key, result); }) {}

AudioTransferResult ForegroundAudioTransfer::put(const std::filesystem::path& fileURL, const std::string& to,
                                                 const std::string& contentType, const std::string& itemKey) {
    if (auto refused = CurlPutRunner::refusal(to)) {
        return *refused;
    }
    auto body = openPutBody(fileURL);
    if (!body) {
        return {std::nullopt, 0, curl_easy_strerror(CURLE_READ_ERROR)};
    }
    return waiters_.awaitCompletion(itemKey, [&] {
        InFlightTransfer record{itemKey, to, fileURL, contentType, now_(), body};
        {
            // The record goes in before the start, since a quick completion on the worker would
            // otherwise erase nothing and leave a stale record behind. The lock is released before
            // the runner is called, which keeps the runner's lock from being taken inside it.
            std::lock_guard lock(requestMutex_);
            requests_.insert_or_assign(itemKey, std::move(record));
        }
        runner_.start({itemKey, to, contentType, body});
    });
}

std::map<std::string, std::int64_t> ForegroundAudioTransfer::inFlight() {
    std::map<std::string, std::int64_t> map;
    for (const auto& transfer : runner_.live()) {
        // Live transfers that share a key collapse into one entry, holding the bytes of the one
        // started last.
        map[transfer.itemKey] = transfer.bytesSent;
    }
    return map;
}

void ForegroundAudioTransfer::cancel(const std::string& itemKey) {
    const int count = runner_.cancel(itemKey);
    if (count > 0) {
        log_.notice("upload: cancelled " + std::to_string(count) + " transfer(s) for key " + itemKey);
    }
}

bool ForegroundAudioTransfer::hasInFlightTransfers() const {
    std::lock_guard lock(requestMutex_);
    return !requests_.empty();
}

std::vector<InFlightTransfer> ForegroundAudioTransfer::cancelAll() {
    std::vector<InFlightTransfer> records;
    // The records are read before a cancelled task can complete and remove its own.
    runner_.cancelAllForHandOff([&](const std::string& key) {
        // This runs under the runner's lock. The record is copied rather than moved, because the
        // map entry stays until the transfer's own completion erases it.
        std::lock_guard lock(requestMutex_);
        if (const auto found = requests_.find(key); found != requests_.end()) {
            records.push_back(found->second);
        }
    });
    if (!records.empty()) {
        log_.notice("upload: cancelled " + std::to_string(records.size()) +
                    " foreground transfer(s) for hand-off");
    }
    return records;
}

void ForegroundAudioTransfer::completed(const std::string& itemKey, const AudioTransferResult& result) {
    {
        // Erased before the waiter is released, so a caller returning from put no longer finds
        // this record. The scope ends first so that the two locks are not nested.
        std::lock_guard lock(requestMutex_);
        requests_.erase(itemKey);
    }
    waiters_.finish(itemKey, result);
}

}  // namespace ruzovired
