/*
 * Replaces the network with plain members: the setters load what the transport calls answer, and
 * the calls log their keys for the test to read back. Each method takes the one mutex, so a test
 * can script or inspect while another thread uses the transport. The log getters return copies
 * that later calls don't alter.
 */
#include "upload/doubles/ScriptedAudioTransfer.h"

namespace ruzovired {

AudioTransferResult ScriptedAudioTransfer::put(const std::filesystem::path&, const std::string&,
                                               const std::string&, const std::string& itemKey) {
    std::lock_guard lock(mutex_);
    putKeys_.push_back(itemKey);
    // The result is copied, not consumed, so repeated puts get the same answer; inFlight_ and
    // kept_ stay as they were.
    return putResult_;
}

std::map<std::string, std::int64_t> ScriptedAudioTransfer::inFlight() {
    std::lock_guard lock(mutex_);
    return inFlight_;
}

void ScriptedAudioTransfer::cancel(const std::string& itemKey) {
    std::lock_guard lock(mutex_);
    // Only logged: the key stays in inFlight_ until the test sets another map.
    cancelled_.push_back(itemKey);
}

std::optional<AudioTransferResult> ScriptedAudioTransfer::keptCompletion(const std::string& itemKey) {
    std::lock_guard lock(mutex_);
    // Looking up leaves the completion in place until forgetCompletion erases it or keep replaces
    // it.
    const auto found = kept_.find(itemKey);
    return found == kept_.end() ? std::nullopt : std::optional(found->second);
}

void ScriptedAudioTransfer::forgetCompletion(const std::string& itemKey) {
    std::lock_guard lock(mutex_);
    // Logged even when nothing is kept for the key; the erase then does nothing.
    forgotten_.push_back(itemKey);
    kept_.erase(itemKey);
}

void ScriptedAudioTransfer::setInFlight(std::map<std::string, std::int64_t> inFlight) {
    std::lock_guard lock(mutex_);
    inFlight_ = std::move(inFlight);
}

void ScriptedAudioTransfer::keep(const std::string& itemKey, AudioTransferResult result) {
    std::lock_guard lock(mutex_);
    kept_.insert_or_assign(itemKey, std::move(result));
}

void ScriptedAudioTransfer::setPutResult(AudioTransferResult result) {
    std::lock_guard lock(mutex_);
    putResult_ = std::move(result);
}

std::vector<std::string> ScriptedAudioTransfer::cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

std::vector<std::string> ScriptedAudioTransfer::forgotten() const {
    std::lock_guard lock(mutex_);
    return forgotten_;
}

std::vector<std::string> ScriptedAudioTransfer::putKeys() const {
    std::lock_guard lock(mutex_);
    return putKeys_;
}

}  // namespace ruzovired
