// Cost of staging a channel for upload against the bare cipher it is built on.
//
// One hour of one channel (14,400,000 bytes, 32 kbit/s) is recorded once, in 16,384-byte chunks as
// the capture sink flushes them, into a store in memory (/dev/shm). Each run then stages that
// channel with RecordingStore::stageChannelForUpload: read the sealed frames, open each, write the
// plain copy into the spool, flush and publish it. The reference opens the same boxes with OpenSSL's
// AES-256-GCM in memory. Target: staging at most 6 times the reference; a miss exits non-zero.
//
//   bench_store_staging [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>

#include "StoreBench.h"

namespace ruzovired {
namespace {

constexpr double kTargetRatio = 6;

bench::SealedHour& hour() {
    static bench::SealedHour shared(bench::noiseChunks(7));
    return shared;
}

void stageHour(benchmark::State& state) {
    auto& recorded = hour();
    for (auto _ : state) {
        const auto staged = recorded.store->stageChannelForUpload(RecordingChannel::me, recorded.id);
        if (staged.byteCount != static_cast<std::int64_t>(bench::kBytesPerChannel)) {
            state.SkipWithError("the staged copy is not the whole channel");
        }
        state.PauseTiming();
        recorded.store->discardStaged(RecordingChannel::me, recorded.id);
        state.ResumeTiming();
    }
}

void bareAesGcmOpen(benchmark::State& state) {
    bench::bareAesGcmOpen(state, hour());
}

}  // namespace
}  // namespace ruzovired

int main(int argc, char** argv) {
    using namespace ruzovired;
    hour();  // recorded before any timing
    const auto best = bench::runFastest(
        argc, argv, {{"bare_aes_256_gcm_open", bareAesGcmOpen}, {"store_stage_in_memory", stageHour}}, 5);
    const auto reference = best.find("bare_aes_256_gcm_open");
    const auto staging = best.find("store_stage_in_memory");
    if (reference == best.end() || staging == best.end() || reference->second.real <= 0) {
        std::fprintf(stderr,
                     "store_staging: the reference and the staging run must both run to compare them\n");
        return 2;
    }
    // Wall time: staging's cost includes the flush and the publish, which are not processor time.
    const double ratio = staging->second.real / reference->second.real;
    std::printf("store_staging: one hour of one channel; staging %.3f s, bare AES-256-GCM open %.3f s\n",
                staging->second.real, reference->second.real);
    return bench::reportGoal("store_staging", ratio, kTargetRatio) ? 0 : 1;
}
