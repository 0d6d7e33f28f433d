#pragma once

// Helpers shared by the tests of the sound-server capture: PCM buffers, a capture of the system
// log, and an engine whose two channel streams are drained into lists.

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capture/CaptureEngine.h"
#include "capture/encoding/AudioChunk.h"
#include "capture/encoding/PcmBuffer.h"
#include "common/LogCapture.h"
#include "support/SystemLog.h"
#include "support/doubles/CapturingSystemLogSink.h"

namespace ruzovired::testing {

inline PcmFormat floatMono(double rate = 48000) {
    return PcmFormat{PcmFormat::SampleFormat::float32, rate, 1};
}

// `frames` frames of `format`, every sample `value` (float formats) or zero.
inline PcmBuffer pcmBuffer(const PcmFormat& format, std::uint32_t frames, float value = 0.25F) {
    PcmBuffer buffer{format, frames,
                     std::vector<std::uint8_t>(std::size_t{frames} * format.bytesPerFrame(), 0)};
    if (format.sampleFormat == PcmFormat::SampleFormat::float32) {
        for (std::size_t i = 0; i < std::size_t{frames} * format.channelCount; ++i) {
            std::memcpy(buffer.data.data() + i * 4, &value, 4);
        }
    }
    return buffer;
}

inline std::vector<float> floatsOf(const std::vector<std::uint8_t>& bytes) {
    std::vector<float> samples(bytes.size() / 4);
    if (!samples.empty()) {
        std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    }
    return samples;
}

// Starts an engine over two sources and drains both channel streams on threads of its own.
class EngineDrain {
  public:
    explicit EngineDrain(std::shared_ptr<CaptureEngine> engine) : engine_(std::move(engine)) {}
    ~EngineDrain() { finish(); }
    EngineDrain(const EngineDrain&) = delete;
    EngineDrain& operator=(const EngineDrain&) = delete;

    // Starts the engine (and with it both sources); passes on their errors.
    void start() {
        auto streams = engine_->start();
        meThread_ = std::jthread([this, stream = std::move(streams.me)](std::stop_token stop) mutable {
            drain(stream, stop, me_);
        });
        themThread_ = std::jthread([this, stream = std::move(streams.them)](std::stop_token stop) mutable {
            drain(stream, stop, them_);
        });
    }
    // Stops the engine and waits until both streams have delivered everything.
    void finish() {
        engine_->stop();
        if (meThread_.joinable()) {
            meThread_.join();
        }
        if (themThread_.joinable()) {
            themThread_.join();
        }
    }
    std::vector<AudioChunk> me() const {
        std::lock_guard lock(mutex_);
        return me_;
    }
    std::vector<AudioChunk> them() const {
        std::lock_guard lock(mutex_);
        return them_;
    }
    using Condition =
        std::function<bool(const std::vector<AudioChunk>& me, const std::vector<AudioChunk>& them)>;
    // Waits until the chunks so far satisfy `condition`, at most `limit`; returns whether they did.
    bool waitFor(const Condition& condition, std::chrono::steady_clock::duration limit) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, limit, [&] { return condition(me_, them_); });
    }

  private:
    void drain(ChannelStream& stream, std::stop_token stop, std::vector<AudioChunk>& into) {
        while (auto chunk = stream.next(stop)) {
            {
                std::lock_guard lock(mutex_);
                into.push_back(std::move(*chunk));
            }
            arrived_.notify_all();
        }
    }

    std::shared_ptr<CaptureEngine> engine_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<AudioChunk> me_;
    std::vector<AudioChunk> them_;
    std::jthread meThread_;
    std::jthread themThread_;
};

// Frames in a chunk of a mono float or int16 channel.
inline std::uint64_t framesIn(const AudioChunk& chunk, std::uint32_t bytesPerFrame = 4) {
    return chunk.data.size() / bytesPerFrame;
}

}  // namespace ruzovired::testing
