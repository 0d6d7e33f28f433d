#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "capture/CaptureSource.h"

namespace ruzovired {

class CaptureEngine;

// Test double driven by hand: counts start and stop calls and pushes the chunks a test gives it
// into the engine it is attached to, at once or, gathered, at the next flush.
class ManualCaptureSource final : public CaptureSource {
  public:
    explicit ManualCaptureSource(AudioChunk::Channel channel) : channel_(channel) {}

    AudioChunk::Channel channel() const override { return channel_; }
    void start() override;
    void stop() override;
    // Emits the gathered chunks, in order.
    void flush() override;

    void attach(std::weak_ptr<CaptureEngine> engine);
    // Emits a chunk with these bytes and sample time (not fill, no pause) into the engine.
    void push(std::vector<std::uint8_t> bytes, std::uint64_t sampleTime);
    // Keeps such a chunk back until the next flush, as a source that hands audio on a fragment at a
    // time keeps what it has of the next one.
    void gather(std::vector<std::uint8_t> bytes, std::uint64_t sampleTime);
    // Makes the following start() calls throw this error (none: start normally again).
    void failStartWith(std::exception_ptr error);

    int startCount() const;
    int stopCount() const;
    bool started() const;

  private:
    const AudioChunk::Channel channel_;
    mutable std::mutex mutex_;
    std::weak_ptr<CaptureEngine> engine_;
    std::exception_ptr startError_;
    std::vector<AudioChunk> gathered_;
    int startCount_ = 0;
    int stopCount_ = 0;
    bool started_ = false;
};

}  // namespace ruzovired
