// Launch recovery against what it cannot do without.
//
// Three goals, each in a store in memory (/dev/shm) with the key held in memory, of 1,000 finalized
// recordings of 10 s (both channels of ADTS audio at 32 kbit/s, sealed in the chunks the capture sink
// flushes):
// - those alone: recovery at most 1.2 times listing the store;
// - with the last ten left open instead (their "meta.json" put back as it stood while recording
//   before each run): recovery, which proves and finalizes the ten, at most 1.2 times listing;
// - with one hour of one channel left open beside them: recovery, which proves the hour (every
//   frame read, opened and its audio walked, then the recording finalized), at most 2 times listing
//   the 1,001 recordings.
// Processor time of the calling thread; each side's fastest of its twenty interleaved runs is
// compared: the runs are short, so on a busy machine a few of them are always disturbed.
//
//   bench_store_recovery [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "StoreBench.h"
#include "capture/encoding/AACEncoder.h"

namespace ruzovired {
namespace {

constexpr std::size_t kRecordings = 1'000;
constexpr std::size_t kLeftOpen = 10;
constexpr std::size_t kTenSecondFrames = 469;    // 10 s × 48,000 ÷ 1,024, rounded up
constexpr std::size_t kTenSecondBytes = 40'000;  // 32,000 bit/s × 10 s ÷ 8
constexpr std::size_t kHourFrames = 168'750;     // 3,600 s × 48,000 ÷ 1,024
constexpr double kListingTarget = 1.2;
constexpr double kProofTarget = 2;

using Chunks = std::vector<std::vector<std::uint8_t>>;

// `frames` ADTS frames of noise (85 or 86 bytes each, adding up to `bytes`) in sink chunks.
Chunks adtsChunks(std::size_t frames, std::size_t bytes, std::uint32_t seed) {
    Chunks chunks(1);
    const std::size_t longer = bytes - frames * 85;
    bench::NoiseBytes noise(seed);
    for (std::size_t k = 0; k < frames; ++k) {
        const std::size_t length = k < longer ? 86 : 85;
        const auto header = AACEncoder::adtsHeader(length - 7, 48000).value();
        auto& chunk = chunks.back();
        chunk.insert(chunk.end(), header.begin(), header.end());
        for (std::size_t i = 7; i < length; ++i) {
            chunk.push_back(noise.next());
        }
        if (chunk.size() >= bench::kChunkBytes) {
            chunks.emplace_back();
        }
    }
    if (chunks.back().empty()) {
        chunks.pop_back();
    }
    return chunks;
}

void writeWhole(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A recording's "meta.json" as it stood while the recording was open, to put back before a run.
struct OpenMeta {
    std::filesystem::path file;
    std::string bytes;
};

// 1,000 recordings of 10 s of both channels, the last `leftOpen` never finalized, and one more never
// finalized whose "me" channel holds `openChunks` when there are any.
class StoreOfRecordings {
  public:
    explicit StoreOfRecordings(std::size_t leftOpen, const Chunks& openChunks = {}) {
        keys->loadOrCreateKey();
        store = std::make_unique<RecordingStore>(scratch.path() / "recordings", keys);
        const auto me = adtsChunks(kTenSecondFrames, kTenSecondBytes, 3);
        const auto them = adtsChunks(kTenSecondFrames, kTenSecondBytes, 4);
        for (std::size_t n = 0; n < kRecordings; ++n) {
            const auto id = store->begin("bench-" + std::to_string(n), "Recording " + std::to_string(n)).id;
            for (std::size_t k = 0; k < me.size(); ++k) {
                store->appendChannel(RecordingChannel::me, id, me[k]);
                store->appendChannel(RecordingChannel::them, id, them[k]);
            }
            if (n + leftOpen < kRecordings) {
                store->finalize(id, 10);
            } else {
                keepOpen(id);
            }
        }
        if (!openChunks.empty()) {
            addOpen(openChunks);
        }
    }

    // Leaves the open recordings open again, as a crash would have.
    void strandAgain() const {
        for (const auto& meta : open) {
            writeWhole(meta.file, meta.bytes);
        }
    }

    bench::Scratch scratch{"/dev/shm"};
    std::shared_ptr<InMemoryRecordingKeyStore> keys = std::make_shared<InMemoryRecordingKeyStore>();
    std::unique_ptr<RecordingStore> store;  // goes before the scratch folder does
    std::vector<OpenMeta> open;
    std::size_t recordingCount = kRecordings;

  private:
    void addOpen(const Chunks& chunks) {
        const auto id = store->begin("bench-open", "Left open").id;
        for (const auto& chunk : chunks) {
            store->appendChannel(RecordingChannel::me, id, chunk);
        }
        keepOpen(id);
        ++recordingCount;
    }

    void keepOpen(const Uuid& id) {
        const auto file = store->rootURL() / id.string() / "meta.json";
        open.push_back({file, bench::readWhole(file)});
    }
};

StoreOfRecordings& allFinalized() {
    static StoreOfRecordings shared(0);
    return shared;
}

StoreOfRecordings& tenLeftOpen() {
    static StoreOfRecordings shared(kLeftOpen);
    return shared;
}

StoreOfRecordings& hourLeftOpen() {
    static StoreOfRecordings shared(0, adtsChunks(kHourFrames, bench::kBytesPerChannel, 7));
    return shared;
}

void listStore(benchmark::State& state, StoreOfRecordings& recordings) {
    for (auto _ : state) {
        state.PauseTiming();
        recordings.strandAgain();
        state.ResumeTiming();
        const auto listing = recordings.store->list();
        if (listing.items.size() != recordings.recordingCount) {
            state.SkipWithError("the listing is not the whole store");
            break;
        }
    }
}

void recoverStore(benchmark::State& state, StoreOfRecordings& recordings) {
    for (auto _ : state) {
        state.PauseTiming();
        recordings.strandAgain();
        state.ResumeTiming();
        const auto report = recordings.store->recoverStranded();
        if (report.recovered != static_cast<std::int64_t>(recordings.open.size())) {
            state.SkipWithError("the open recordings were not recovered");
            break;
        }
    }
}

// A goal's ratio of the fastest runs of two benchmarks; false when either is missing.
bool checkGoal(const std::map<std::string, bench::FastestTimes>& best, const char* goal, const char* ours,
               const char* reference, double target) {
    const auto mine = best.find(ours);
    const auto theirs = best.find(reference);
    if (mine == best.end() || theirs == best.end() || theirs->second.cpu <= 0) {
        std::fprintf(stderr, "store_recovery: %s and %s must both run to compare them\n", ours, reference);
        return false;
    }
    std::printf("store_recovery: %s %.4f s, %s %.4f s\n", ours, mine->second.cpu, reference,
                theirs->second.cpu);
    return bench::reportGoal(goal, mine->second.cpu / theirs->second.cpu, target);
}

}  // namespace
}  // namespace ruzovired

int main(int argc, char** argv) {
    using namespace ruzovired;
    // Made before any timing.
    allFinalized();
    tenLeftOpen();
    hourLeftOpen();
    const auto best = bench::runFastest(
        argc, argv,
        {{"list_finalized", [](benchmark::State& state) { listStore(state, allFinalized()); }},
         {"recover_finalized", [](benchmark::State& state) { recoverStore(state, allFinalized()); }},
         {"list_ten_open", [](benchmark::State& state) { listStore(state, tenLeftOpen()); }},
         {"recover_ten_open", [](benchmark::State& state) { recoverStore(state, tenLeftOpen()); }},
         {"list_hour_open", [](benchmark::State& state) { listStore(state, hourLeftOpen()); }},
         {"recover_hour_open", [](benchmark::State& state) { recoverStore(state, hourLeftOpen()); }}},
        20);
    bool met =
        checkGoal(best, "store_recovery_finalized", "recover_finalized", "list_finalized", kListingTarget);
    met = checkGoal(best, "store_recovery_ten_open", "recover_ten_open", "list_ten_open", kListingTarget) &&
          met;
    met = checkGoal(best, "store_recovery_open_hour", "recover_hour_open", "list_hour_open", kProofTarget) &&
          met;
    return met ? 0 : 1;
}
