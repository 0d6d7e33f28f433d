// Encoding cost of the capture path against the bare encoder it is built on.
//
// Two channels of deterministic 48 kHz mono float audio (bench/AudioBench.h), fed in 100 ms chunks
// alternately for "me" and "them", go through AACEncoder + CaptureSink into a store that discards
// the bytes, and straight through libavcodec's "aac" encoder with the same settings, packets
// discarded; the two take turns, at least three runs each, and the fastest of each is kept. The
// program prints the ratio of the two and fails when ours costs more than 1.15 times the reference.
//
//   bench_capture_encode [--seconds=N] [Google Benchmark flags]   (default: 300 s per channel)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AudioBench.h"
#include "FastestRuns.h"
#include "capture/CaptureSink.h"
#include "capture/encoding/AACEncoder.h"

namespace ruzovired {
namespace {

constexpr double kTargetRatio = 1.15;

double gSeconds = 300;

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
    const CaptureFormat format = bench::kFloatMono;
    for (auto _ : state) {
        CaptureSink::Encoders encoders;
        encoders[AudioChunk::Channel::me] = std::make_unique<AACEncoder>(format);
        encoders[AudioChunk::Channel::them] = std::make_unique<AACEncoder>(format);
        CaptureSink sink(std::make_shared<DiscardingStore>(), Uuid::random(), std::move(encoders),
                         {{AudioChunk::Channel::me, format}, {AudioChunk::Channel::them, format}});
        const std::size_t chunks = bench::chunksIn(gSeconds);
        for (std::size_t index = 0; index < chunks; ++index) {
            for (auto channel : {AudioChunk::Channel::me, AudioChunk::Channel::them}) {
                const auto& pool =
                    channel == AudioChunk::Channel::me ? bench::pools().me : bench::pools().them;
                const auto* samples = reinterpret_cast<const std::uint8_t*>(bench::chunkSamples(pool, index));
                AudioChunk chunk{
                    channel,
                    index * bench::kChunkFrames,
                    std::vector<std::uint8_t>(samples, samples + bench::kChunkFrames * sizeof(float)),
                    false,
                    0,
                    0};
                sink.ingest(chunk);
            }
        }
        benchmark::DoNotOptimize(sink.finish(static_cast<std::int64_t>(gSeconds)));
    }
}

void bareEncoder(benchmark::State& state) {
    for (auto _ : state) {
        bench::encodeBare(gSeconds);
    }
}

}  // namespace
}  // namespace ruzovired

int main(int argc, char** argv) {
    using namespace ruzovired;
    gSeconds = bench::takeNumberFlag(argc, argv, "--seconds=", gSeconds, 1);
    bench::pools();  // generated before any timing
    // Processor time: both paths run on one thread, and other load on the machine then does not
    // tilt the comparison.
    const auto best = bench::runFastest(
        argc, argv, {{"bare_libavcodec_aac", bareEncoder}, {"capture_sink_aac", captureSink}}, 3);
    const auto reference = best.find("bare_libavcodec_aac");
    const auto ours = best.find("capture_sink_aac");
    if (reference == best.end() || ours == best.end() || reference->second.cpu <= 0) {
        std::fprintf(stderr, "capture_encode: both benchmarks must run to compare them\n");
        return 2;
    }
    const double ratio = ours->second.cpu / reference->second.cpu;
    std::printf("capture_encode: %.0f s of audio per channel; capture path %.3f s, bare encoder %.3f s\n",
                gSeconds, ours->second.cpu, reference->second.cpu);
    return bench::reportGoal("capture_encode", ratio, kTargetRatio) ? 0 : 1;
}
