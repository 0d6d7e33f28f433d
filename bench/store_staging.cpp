// Cost of staging a channel for upload against the bare cipher it is built on.
//
// One hour of one channel (14,400,000 bytes, 32 kbit/s) is recorded once, in 16,384-byte chunks as
// the capture sink flushes them, into a store in memory (/dev/shm). Each run then stages that
// channel with RecordingStore::stageChannelForUpload: read the sealed frames, open each, write the
// plain copy into the spool, flush and publish it. The reference opens the same boxes with OpenSSL's
// AES-256-GCM in memory. Target: staging at most 6 times the reference; the ratio is printed and a
// miss is reported, not failed.
//
//   bench_store_staging [Google Benchmark flags]

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "storage/ChannelFrames.h"
#include "storage/InMemoryRecordingKeyStore.h"
#include "storage/RecordingCrypto.h"
#include "storage/RecordingStore.h"

namespace ruzovired {
namespace {

constexpr std::size_t kBytesPerChannel = 14'400'000;  // 32,000 bit/s × 3,600 s ÷ 8
constexpr std::size_t kChunkBytes = 16'384;
constexpr double kTargetRatio = 6;

// A fresh folder in memory, removed with its contents at the end.
class Scratch {
  public:
    Scratch() {
        std::string pattern = "/dev/shm/orvik-staging-bench-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed below /dev/shm");
        }
        path_ = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// One recorded hour, made once before any timing.
struct RecordedHour {
    Scratch scratch;
    std::shared_ptr<InMemoryRecordingKeyStore> keys = std::make_shared<InMemoryRecordingKeyStore>();
    std::unique_ptr<RecordingStore> store;
    Uuid id;
    std::vector<std::uint8_t> channelFile;

    RecordedHour() : id(Uuid::random()) {
        keys->loadOrCreateKey();
        store = std::make_unique<RecordingStore>(scratch.path() / "recordings", keys);
        id = store->begin("bench", "One hour").id;
        std::uint32_t state = 7;
        for (std::size_t done = 0; done < kBytesPerChannel; done += kChunkBytes) {
            std::vector<std::uint8_t> chunk(std::min(kChunkBytes, kBytesPerChannel - done));
            for (auto& byte : chunk) {
                state = state * 1664525U + 1013904223U;
                byte = static_cast<std::uint8_t>(state >> 24);
            }
            store->appendChannel(RecordingChannel::me, id, chunk);
        }
        std::ifstream in(store->rootURL() / id.string() / "me.aenc", std::ios::binary);
        channelFile.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

RecordedHour& hour() {
    static RecordedHour shared;
    return shared;
}

void stageHour(benchmark::State& state) {
    auto& recorded = hour();
    for (auto _ : state) {
        const auto staged = recorded.store->stageChannelForUpload(RecordingChannel::me, recorded.id);
        if (staged.byteCount != static_cast<std::int64_t>(kBytesPerChannel)) {
            state.SkipWithError("the staged copy is not the whole channel");
        }
        state.PauseTiming();
        recorded.store->discardStaged(RecordingChannel::me, recorded.id);
        state.ResumeTiming();
    }
}

// The same boxes opened with the same associated data, in memory.
void bareAesGcmOpen(benchmark::State& state) {
    auto& recorded = hour();
    const auto boxes = ChannelFrames::frames(recorded.channelFile);
    const auto key = recorded.keys->loadKey();
    const auto aad = RecordingCrypto::associatedData(recorded.id, "me");
    std::vector<std::uint8_t> plain(kChunkBytes);
    for (auto _ : state) {
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        for (const auto& box : boxes) {
            const auto size = box.size() - RecordingCrypto::kOverheadByteCount;
            int length = 0;
            EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key.bytes().data(), box.data());
            EVP_DecryptUpdate(context, nullptr, &length, reinterpret_cast<const unsigned char*>(aad.data()),
                              static_cast<int>(aad.size()));
            EVP_DecryptUpdate(context, plain.data(), &length, box.data() + RecordingCrypto::kNonceByteCount,
                              static_cast<int>(size));
            EVP_CIPHER_CTX_ctrl(
                context, EVP_CTRL_GCM_SET_TAG, RecordingCrypto::kTagByteCount,
                const_cast<std::uint8_t*>(box.data() + box.size() - RecordingCrypto::kTagByteCount));
            if (EVP_DecryptFinal_ex(context, plain.data() + size, &length) != 1) {
                state.SkipWithError("a box did not open");
            }
            benchmark::DoNotOptimize(plain.data());
        }
        EVP_CIPHER_CTX_free(context);
    }
}

// Keeps the fastest run of each benchmark by processor time and by wall time, printing as usual.
class FastestReporter final : public benchmark::ConsoleReporter {
  public:
    struct Times {
        double cpu;
        double real;
    };

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) {
                continue;
            }
            const auto iterations = static_cast<double>(run.iterations);
            const Times times{run.cpu_accumulated_time / iterations, run.real_accumulated_time / iterations};
            const std::string name = run.run_name.function_name;
            const auto found = best.find(name);
            best[name] = found == best.end() ? times
                                             : Times{std::min(found->second.cpu, times.cpu),
                                                     std::min(found->second.real, times.real)};
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, Times> best;
};

}  // namespace
}  // namespace ruzovired

int main(int argc, char** argv) {
    using namespace ruzovired;
    hour();  // recorded before any timing
    using Body = void (*)(benchmark::State&);
    const std::pair<const char*, Body> runs[] = {{"bare_aes_256_gcm_open", bareAesGcmOpen},
                                                 {"store_stage_in_memory", stageHour}};
    for (const auto& [name, body] : runs) {
        benchmark::RegisterBenchmark(name, body)
            ->Iterations(1)
            ->Repetitions(5)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto reference = reporter.best.find("bare_aes_256_gcm_open");
    const auto staging = reporter.best.find("store_stage_in_memory");
    if (reference == reporter.best.end() || staging == reporter.best.end() || reference->second.real <= 0) {
        std::fprintf(stderr,
                     "store_staging: the reference and the staging run must both run to compare them\n");
        return 2;
    }
    // Wall time: staging's cost includes the flush and the publish, which are not processor time.
    const double ratio = staging->second.real / reference->second.real;
    std::printf(
        "store_staging: one hour of one channel; staging %.3f s, bare AES-256-GCM open %.3f s, ratio %.2f "
        "(target <= %.0f%s)\n",
        staging->second.real, reference->second.real, ratio, kTargetRatio,
        ratio <= kTargetRatio ? "" : ", MISSED");
    return 0;
}
