/*
 * Writes appended audio and JSON side data to files in one folder and lets a test make those
 * operations fail or wait. Each store operation first logs its name, then checks for an injected
 * error, then applies its own rules, and touches the disk last. One mutex guards the log, the
 * switches and the finalized id, and it stays held during the file writes, so operations run one
 * at a time. The exception is an append held by blockAppends(), which gives the mutex up while it
 * waits.
 */
#include "capture/doubles/PlainFileCaptureSinkStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include <nlohmann/json.hpp>

#include "storage/RecordingStoreError.h"
#include "support/AtomicFile.h"
#include "support/FileDescriptor.h"
#include "support/FileError.h"
#include "support/PosixWrites.h"

namespace ruzovired {
namespace {

void appendToFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    // O_APPEND puts each chunk at the end of the file, so a file already in the folder is extended
    // rather than replaced. Mode 0600 applies when the file is created.
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    if (!fd.isOpen()) {
        throw FileError(errno, "open", path);
    }
    if (const int error = writeAll(fd.get(), bytes); error != 0) {
        throw FileError(error, "write", path);
    }
    // Closed explicitly because some file systems report a failed write only at this point.
    if (fd.close() != 0) {
        throw FileError(errno, "close", path);
    }
}

template <class Value>
std::string jsonText(const Value& value) {
    // Uses the type's own JSON conversion; ordered_json keeps the keys in the order they are added
    // instead of sorting them by name.
    nlohmann::ordered_json json = value;
    return json.dump();
}

}  // namespace

PlainFileCaptureSinkStore::PlainFileCaptureSinkStore(std::filesystem::path folder)
    : folder_(std::move(folder)) {
    // O_CREAT in appendToFile creates a file but no directories, so the folder has to exist before
    // the first append.
    createPrivateDirectories(folder_);
}

std::filesystem::path PlainFileCaptureSinkStore::channelFile(RecordingChannel channel) const {
    return folder_ / (std::string(rawValue(channel)) + ".aac");
}

// Callers must already hold mutex_.
void PlainFileCaptureSinkStore::record(std::string call) {
    calls_.push_back(std::move(call));
}

// The caller passes in its held lock, and the wait releases it so that other threads can reach
// releaseAppends(). Without a blocked channel both channels wait; after blockAppends(them), an
// append for "me" passes straight through.
void PlainFileCaptureSinkStore::waitWhileBlocked(std::unique_lock<std::mutex>& lock,
                                                 RecordingChannel channel) {
    if (!blocked_ || (blockedChannel_ && *blockedChannel_ != channel)) {
        return;
    }
    // Counted and announced before the wait, because waitForBlockedAppend() sleeps on the same
    // condition variable until this count is above zero.
    ++blockedAppends_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !blocked_; });
    --blockedAppends_;
}

void PlainFileCaptureSinkStore::appendChannel(RecordingChannel channel, const Uuid& itemId,
                                              std::span<const std::uint8_t> compressedAudio) {
    std::unique_lock lock(mutex_);
    // Logged before the wait, so calls() already shows an append that is still held.
    record("appendChannel " + std::string(rawValue(channel)));
    waitWhileBlocked(lock, channel);
    // Checked after the wait, so an error set while an append is held hits that append once it is
    // released.
    if (appendError_ && (!appendErrorChannel_ || *appendErrorChannel_ == channel)) {
        std::rethrow_exception(appendError_);
    }
    if (uploadId_) {
        throw RecordingStoreError::alreadyFinalized(itemId.string());
    }
    if (compressedAudio.empty()) {
        throw RecordingStoreError::emptyRecording("empty " + std::string(rawValue(channel)) + " write");
    }
    // The size is noted after the write succeeds; an append that throws leaves no entry, and
    // finalize() does not count it as audio.
    appendToFile(channelFile(channel), compressedAudio);
    (channel == RecordingChannel::me ? meAppends_ : themAppends_).push_back(compressedAudio.size());
}

void PlainFileCaptureSinkStore::writeJson(SideData kind, const std::string& name, const std::string& text) {
    // Without a chosen kind the error applies to all three kinds.
    if (sideDataError_ && (!sideDataErrorKind_ || *sideDataErrorKind_ == kind)) {
        std::rethrow_exception(sideDataError_);
    }
    writeFileAtomically(folder_ / name, text);
}

void PlainFileCaptureSinkStore::writeEnvelope(const ChannelEnvelope& envelope, RecordingChannel channel,
                                              const Uuid& /*itemId*/) {
    std::lock_guard lock(mutex_);
    record("writeEnvelope " + std::string(rawValue(channel)));
    writeJson(SideData::envelope, std::string(rawValue(channel)) + ".envelope.json", jsonText(envelope));
}

void PlainFileCaptureSinkStore::writeMeFill(const ChannelFill& fill, const Uuid& /*itemId*/) {
    std::lock_guard lock(mutex_);
    record("writeMeFill");
    writeJson(SideData::fill, "meFill.json", jsonText(fill));
}

void PlainFileCaptureSinkStore::writePauses(const ChannelPauses& pauses, RecordingChannel channel,
                                            const Uuid& /*itemId*/) {
    std::lock_guard lock(mutex_);
    record("writePauses " + std::string(rawValue(channel)));
    writeJson(SideData::pauses, std::string(rawValue(channel)) + "Pauses.json", jsonText(pauses));
}

Uuid PlainFileCaptureSinkStore::finalize(const Uuid& itemId, std::int64_t durationSeconds) {
    std::lock_guard lock(mutex_);
    record("finalize");
    if (finalizeError_) {
        std::rethrow_exception(finalizeError_);
    }
    // A repeated finalize returns the first id; the new duration is ignored and the file is not
    // written again.
    if (uploadId_) {
        return *uploadId_;
    }
    if (meAppends_.empty() && themAppends_.empty()) {
        throw RecordingStoreError::emptyRecording(itemId.string());
    }
    const Uuid uploadId = Uuid::random();
    nlohmann::ordered_json json;
    json["durationSeconds"] = durationSeconds;
    json["uploadId"] = uploadId.string();
    writeFileAtomically(folder_ / "finalized.json", json.dump());
    // Set after the file is written. If that write throws, the recording still counts as open:
    // appends are accepted and finalize() can be tried again.
    uploadId_ = uploadId;
    duration_ = durationSeconds;
    return uploadId;
}

void PlainFileCaptureSinkStore::failAppends(std::exception_ptr error, std::optional<RecordingChannel> only) {
    std::lock_guard lock(mutex_);
    appendError_ = std::move(error);
    appendErrorChannel_ = only;
}

void PlainFileCaptureSinkStore::stopFailingAppends() {
    // A null exception_ptr tests as false in appendChannel(), and the default argument clears the
    // channel choice as well.
    failAppends(nullptr);
}

void PlainFileCaptureSinkStore::blockAppends(std::optional<RecordingChannel> only) {
    std::lock_guard lock(mutex_);
    blocked_ = true;
    blockedChannel_ = only;
}

void PlainFileCaptureSinkStore::releaseAppends() {
    {
        std::lock_guard lock(mutex_);
        blocked_ = false;
    }
    // The held appends and waitForBlockedAppend() share this condition variable, so all waiters
    // are woken and each checks its own condition.
    changed_.notify_all();
}

void PlainFileCaptureSinkStore::waitForBlockedAppend() {
    std::unique_lock lock(mutex_);
    // Returns at once if an append is already held, so it does not matter which side gets there
    // first.
    changed_.wait(lock, [&] { return blockedAppends_ > 0; });
}

void PlainFileCaptureSinkStore::failSideDataWrites(std::exception_ptr error, std::optional<SideData> only) {
    std::lock_guard lock(mutex_);
    sideDataError_ = std::move(error);
    sideDataErrorKind_ = only;
}

void PlainFileCaptureSinkStore::failFinalize(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    finalizeError_ = std::move(error);
}

std::vector<std::string> PlainFileCaptureSinkStore::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<std::size_t> PlainFileCaptureSinkStore::appends(RecordingChannel channel) const {
    std::lock_guard lock(mutex_);
    return channel == RecordingChannel::me ? meAppends_ : themAppends_;
}

std::optional<std::int64_t> PlainFileCaptureSinkStore::finalizedDuration() const {
    std::lock_guard lock(mutex_);
    return duration_;
}

}  // namespace ruzovired
