#pragma once

// What the encoding benchmarks share: two channels of deterministic 48 kHz mono float audio (tones
// that change every few seconds, light noise and a pause now and then), cut in the 100 ms chunks the
// capture sources deliver, and the bare libavcodec "aac" encoder with the settings AACEncoder uses.
// Header only: every bench/*.cpp is a program of its own.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include "capture/encoding/CaptureFormat.h"

namespace ruzovired::bench {

inline constexpr int kRate = 48000;
inline constexpr std::size_t kChunkFrames = kRate / 10;
// Audio is generated once for this long and played round; the encoder cannot tell.
inline constexpr std::size_t kPoolSeconds = 120;
// What the sources deliver: 32-bit float mono.
inline constexpr CaptureFormat kFloatMono{kRate, 1, 32, true, true, 4, 1};

// A channel's pool: tones that change every few seconds, light noise, and a pause now and then.
inline std::vector<float> makePool(std::uint32_t seed, double baseHz) {
    std::vector<float> samples(kPoolSeconds * kRate);
    std::uint32_t state = seed;
    const double twoPi = 6.283185307179586;
    double phase = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::size_t second = i / kRate;
        const bool paused = second % 17 == 5 || second % 17 == 6;
        const double hz = baseHz * (1.0 + static_cast<double>((second / 3) % 7) * 0.25);
        phase += twoPi * hz / kRate;
        state = state * 1664525U + 1013904223U;
        const float noise = (static_cast<float>(state >> 8) / 16777216.0F - 0.5F) * 0.02F;
        samples[i] = paused ? noise * 0.05F : static_cast<float>(0.4 * std::sin(phase)) + noise;
    }
    return samples;
}

struct Pools {
    std::vector<float> me = makePool(1, 220);
    std::vector<float> them = makePool(2, 330);
};

inline const Pools& pools() {
    static const Pools shared;
    return shared;
}

// Whole chunks in this many seconds of audio.
inline std::size_t chunksIn(double seconds) {
    return static_cast<std::size_t>(seconds * kRate) / kChunkFrames;
}

// The samples of chunk `index` of a channel, from the pool.
inline const float* chunkSamples(const std::vector<float>& pool, std::size_t index) {
    const std::size_t chunksPerPool = pool.size() / kChunkFrames;
    return pool.data() + (index % chunksPerPool) * kChunkFrames;
}

// The bare encoder: one context per channel, 1,024-sample frames straight from the pool.
class BareEncoder {
  public:
    BareEncoder() {
        const AVCodec* codec = avcodec_find_encoder_by_name("aac");
        context_ = avcodec_alloc_context3(codec);
        context_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        context_->sample_rate = kRate;
        context_->time_base = AVRational{1, kRate};
        context_->bit_rate = 32000;
        context_->profile = FF_PROFILE_AAC_LOW;
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        av_channel_layout_copy(&context_->ch_layout, &mono);
        if (avcodec_open2(context_, codec, nullptr) < 0) {
            throw std::runtime_error("aac encoder refused the settings");
        }
        frame_ = av_frame_alloc();
        frame_->format = AV_SAMPLE_FMT_FLTP;
        frame_->sample_rate = kRate;
        frame_->nb_samples = context_->frame_size;
        av_channel_layout_copy(&frame_->ch_layout, &mono);
        av_frame_get_buffer(frame_, 0);
        packet_ = av_packet_alloc();
        buffer_.reserve(kChunkFrames + 1024);
    }
    ~BareEncoder() {
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        avcodec_free_context(&context_);
    }
    BareEncoder(const BareEncoder&) = delete;
    BareEncoder& operator=(const BareEncoder&) = delete;

    void feed(const float* samples, std::size_t count) {
        buffer_.insert(buffer_.end(), samples, samples + count);
        std::size_t used = 0;
        const auto frameSize = static_cast<std::size_t>(context_->frame_size);
        while (buffer_.size() - used >= frameSize) {
            send(buffer_.data() + used, frameSize);
            used += frameSize;
        }
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(used));
    }

    void finish() {
        if (!buffer_.empty()) {
            send(buffer_.data(), buffer_.size());
        }
        avcodec_send_frame(context_, nullptr);
        drain();
    }

  private:
    void send(const float* samples, std::size_t count) {
        av_frame_make_writable(frame_);
        frame_->nb_samples = static_cast<int>(count);
        std::memcpy(frame_->data[0], samples, count * sizeof(float));
        frame_->pts = pts_;
        pts_ += static_cast<std::int64_t>(count);
        avcodec_send_frame(context_, frame_);
        drain();
    }

    void drain() {
        while (avcodec_receive_packet(context_, packet_) == 0) {
            benchmark::DoNotOptimize(packet_->data);
            av_packet_unref(packet_);
        }
    }

    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::vector<float> buffer_;
    std::int64_t pts_ = 0;
};

// How the bare encoders get their chunks: one after the other, or each when a capture would have it
// (a chunk's length after the one before), so that the encoders work in the same short bursts,
// between sleeps, as the application's.
enum class Pace { asFastAsTheyGo, realTime };

// Both channels of `seconds` of audio through two bare encoders on the calling thread, from the
// generated pools or from pools of the caller's (each at least one chunk long, played round).
inline void encodeBare(double seconds, const std::vector<float>& mePool = pools().me,
                       const std::vector<float>& themPool = pools().them, Pace pace = Pace::asFastAsTheyGo) {
    BareEncoder me;
    BareEncoder them;
    const std::size_t chunks = chunksIn(seconds);
    const auto started = std::chrono::steady_clock::now();
    const std::chrono::duration<double> chunkLength(static_cast<double>(kChunkFrames) / kRate);
    for (std::size_t index = 0; index < chunks; ++index) {
        if (pace == Pace::realTime) {
            std::this_thread::sleep_until(started +
                                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                              chunkLength * static_cast<double>(index + 1)));
        }
        me.feed(chunkSamples(mePool, index), kChunkFrames);
        them.feed(chunkSamples(themPool, index), kChunkFrames);
    }
    me.finish();
    them.finish();
}

}  // namespace ruzovired::bench
