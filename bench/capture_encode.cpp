// Encoding cost of the capture path against the bare encoder it is built on.
//
// Two channels of deterministic 48 kHz mono float audio (tones with noise and pauses), fed in
// 100 ms chunks alternately for "me" and "them", go once through AACEncoder + CaptureSink into a
// store that discards the bytes, and once straight through libavcodec's "aac" encoder with the same
// settings, packets discarded. The program prints the ratio of the two and fails when ours costs
// more than 1.15 times the reference.
//
//   bench_capture_encode [--seconds=N] [Google Benchmark flags]   (default: one hour per channel)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include "FastestRuns.h"
#include "capture/CaptureSink.h"
#include "capture/encoding/AACEncoder.h"

namespace ruzovired {
namespace {

constexpr int kRate = 48000;
constexpr std::size_t kChunkFrames = kRate / 10;
constexpr double kTargetRatio = 1.15;
// Audio is generated once for this long and played round; the encoder cannot tell.
constexpr std::size_t kPoolSeconds = 120;

double gSeconds = 3600;

// A channel's pool: tones that change every few seconds, light noise, and a pause now and then.
std::vector<float> makePool(std::uint32_t seed, double baseHz) {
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

const Pools& pools() {
    static const Pools shared;
    return shared;
}

std::size_t totalChunks() {
    return static_cast<std::size_t>(gSeconds * kRate) / kChunkFrames;
}

// The samples of chunk `index` of a channel, from the pool.
const float* chunkSamples(const std::vector<float>& pool, std::size_t index) {
    const std::size_t chunksPerPool = pool.size() / kChunkFrames;
    return pool.data() + (index % chunksPerPool) * kChunkFrames;
}

class DiscardingStore final : public CaptureSinkStore {
  public:
    void appendChannel(RecordingChannel, const Uuid&, std::span<const std::uint8_t> bytes) override {
        benchmark::DoNotOptimize(bytes.data());
    }
    void writeEnvelope(const ChannelEnvelope&, RecordingChannel, const Uuid&) override {}
    void writeMeFill(const ChannelFill&, const Uuid&) override {}
    void writePauses(const ChannelPauses&, RecordingChannel, const Uuid&) override {}
    Uuid finalize(const Uuid& itemId, std::int64_t) override { return itemId; }
};

void captureSink(benchmark::State& state) {
    const CaptureFormat format{kRate, 1, 32, true, true, 4, 1};
    for (auto _ : state) {
        CaptureSink::Encoders encoders;
        encoders[AudioChunk::Channel::me] = std::make_unique<AACEncoder>(format);
        encoders[AudioChunk::Channel::them] = std::make_unique<AACEncoder>(format);
        CaptureSink sink(std::make_shared<DiscardingStore>(), Uuid::random(), std::move(encoders),
                         {{AudioChunk::Channel::me, format}, {AudioChunk::Channel::them, format}});
        const std::size_t chunks = totalChunks();
        for (std::size_t index = 0; index < chunks; ++index) {
            for (auto channel : {AudioChunk::Channel::me, AudioChunk::Channel::them}) {
                const auto& pool = channel == AudioChunk::Channel::me ? pools().me : pools().them;
                const auto* samples = reinterpret_cast<const std::uint8_t*>(chunkSamples(pool, index));
                AudioChunk chunk{channel,
                                 index * kChunkFrames,
                                 std::vector<std::uint8_t>(samples, samples + kChunkFrames * sizeof(float)),
                                 false,
                                 0,
                                 0};
                sink.ingest(chunk);
            }
        }
        benchmark::DoNotOptimize(sink.finish(static_cast<std::int64_t>(gSeconds)));
    }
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

void bareEncoder(benchmark::State& state) {
    for (auto _ : state) {
        BareEncoder me;
        BareEncoder them;
        const std::size_t chunks = totalChunks();
        for (std::size_t index = 0; index < chunks; ++index) {
            me.feed(chunkSamples(pools().me, index), kChunkFrames);
            them.feed(chunkSamples(pools().them, index), kChunkFrames);
        }
        me.finish();
        them.finish();
    }
}

// Takes --seconds=N out of the arguments.
void readOwnFlags(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--seconds=", 0) == 0) {
            gSeconds = std::max(1.0, std::atof(argument.c_str() + 10));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
}

}  // namespace
}  // namespace ruzovired

int main(int argc, char** argv) {
    using namespace ruzovired;
    readOwnFlags(argc, argv);
    pools();  // generated before any timing
    // Short runs are repeated and the fastest of each kept; an hour is steady enough once.
    const int repetitions = gSeconds >= 600 ? 1 : 3;
    // Processor time: both paths run on one thread, and other load on the machine then does not
    // tilt the comparison.
    const auto best = bench::runFastest(
        argc, argv, {{"bare_libavcodec_aac", bareEncoder}, {"capture_sink_aac", captureSink}}, repetitions);
    const auto reference = best.find("bare_libavcodec_aac");
    const auto ours = best.find("capture_sink_aac");
    if (reference == best.end() || ours == best.end() || reference->second.cpu <= 0) {
        std::fprintf(stderr, "capture_encode: both benchmarks must run to compare them\n");
        return 2;
    }
    const double ratio = ours->second.cpu / reference->second.cpu;
    std::printf(
        "capture_encode: %.0f s of audio per channel; capture path %.3f s, bare encoder %.3f s, "
        "ratio %.3f (target <= %.2f)\n",
        gSeconds, ours->second.cpu, reference->second.cpu, ratio, kTargetRatio);
    return ratio <= kTargetRatio ? 0 : 1;
}
