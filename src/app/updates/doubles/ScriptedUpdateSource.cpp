/*
 * Plays back scripted answers under one mutex, which guards the queue, the download function and
 * both counters.
 */
#include "updates/doubles/ScriptedUpdateSource.h"

#include <stdexcept>

namespace ruzovired {

void ScriptedUpdateSource::answer(UpdateCheckOutcome outcome) {
    const std::lock_guard lock(mutex_);
    outcomes_.push_back(std::move(outcome));
}

void ScriptedUpdateSource::setDownload(Download download) {
    const std::lock_guard lock(mutex_);
    download_ = std::move(download);
}

std::size_t ScriptedUpdateSource::checks() const {
    const std::lock_guard lock(mutex_);
    return checks_;
}

std::size_t ScriptedUpdateSource::downloads() const {
    const std::lock_guard lock(mutex_);
    return downloads_;
}

UpdateCheckOutcome ScriptedUpdateSource::check(std::stop_token) {
    const std::lock_guard lock(mutex_);
    ++checks_;
    if (outcomes_.empty()) {
        return {UpdateCheckOutcome::NotFound{}};
    }
    // The last outcome is copied but never removed: with A and B queued, three checks give A, B,
    // B.
    auto outcome = outcomes_.front();
    if (outcomes_.size() > 1) {
        outcomes_.pop_front();
    }
    return outcome;
}

UpdateArchiveFile ScriptedUpdateSource::download(const UpdateCandidate& candidate, std::stop_token stop) {
    // The function is copied under the lock and called after its release, so a slow download
    // blocks no other call and the function may call back into this object.
    Download download;
    {
        const std::lock_guard lock(mutex_);
        ++downloads_;
        download = download_;
    }
    if (!download) {
        throw std::runtime_error("no archive for build " + candidate.build);
    }
    return download(candidate, std::move(stop));
}

}  // namespace ruzovired
