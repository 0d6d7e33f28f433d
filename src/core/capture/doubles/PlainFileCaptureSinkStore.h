#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "capture/encoding/CaptureSinkStore.h"

namespace ruzovired {

// Test double that keeps one recording as plain files in a folder: "me.aac" and "them.aac" (the ADTS
// streams as appended), "me.envelope.json" and "them.envelope.json", "meFill.json", "mePauses.json"
// and "themPauses.json" (the side data as JSON) and "finalized.json". Like the real store it refuses
// empty appends, appends after finalize, and finalizing without audio; switches make operations
// fail or hold appends until released.
class PlainFileCaptureSinkStore final : public CaptureSinkStore {
  public:
    // The three side records a sink writes at the end.
    enum class SideData { envelope, fill, pauses };

    explicit PlainFileCaptureSinkStore(std::filesystem::path folder);

    void appendChannel(RecordingChannel channel, const Uuid& itemId,
                       std::span<const std::uint8_t> compressedAudio) override;
    void writeEnvelope(const ChannelEnvelope& envelope, RecordingChannel channel,
                       const Uuid& itemId) override;
    void writeMeFill(const ChannelFill& fill, const Uuid& itemId) override;
    void writePauses(const ChannelPauses& pauses, RecordingChannel channel, const Uuid& itemId) override;
    Uuid finalize(const Uuid& itemId, std::int64_t durationSeconds) override;

    // Appends (of one channel, or of both) throw `error` until stopFailingAppends().
    void failAppends(std::exception_ptr error, std::optional<RecordingChannel> only = std::nullopt);
    void stopFailingAppends();
    // Appends (of one channel, or of both) wait inside the store until releaseAppends().
    void blockAppends(std::optional<RecordingChannel> only = std::nullopt);
    void releaseAppends();
    // Waits until an append is held by blockAppends().
    void waitForBlockedAppend();
    // Envelope, fill and pause writes (or only those of one kind) throw `error` (none: they work again).
    void failSideDataWrites(std::exception_ptr error, std::optional<SideData> only = std::nullopt);
    void failFinalize(std::exception_ptr error);

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path channelFile(RecordingChannel channel) const;
    // Every operation in the order it was called, e.g. "appendChannel them", "writePauses me",
    // "finalize"; failed calls included.
    std::vector<std::string> calls() const;
    // Successful appends of the channel, with their byte counts.
    std::vector<std::size_t> appends(RecordingChannel channel) const;
    std::optional<std::int64_t> finalizedDuration() const;

  private:
    void record(std::string call);
    void waitWhileBlocked(std::unique_lock<std::mutex>& lock, RecordingChannel channel);
    void writeJson(SideData kind, const std::string& name, const std::string& text);

    std::filesystem::path folder_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> calls_;
    std::vector<std::size_t> meAppends_;
    std::vector<std::size_t> themAppends_;
    std::exception_ptr appendError_;
    std::optional<RecordingChannel> appendErrorChannel_;
    std::exception_ptr sideDataError_;
    std::optional<SideData> sideDataErrorKind_;
    std::exception_ptr finalizeError_;
    bool blocked_ = false;
    std::optional<RecordingChannel> blockedChannel_;
    int blockedAppends_ = 0;
    std::optional<Uuid> uploadId_;
    std::optional<std::int64_t> duration_;
};

}  // namespace ruzovired
