// Cost of capture writes into the recording store against the bare cipher they are built on.
//
// One hour of both channels (2 × 14,400,000 bytes, 32 kbit/s each) goes in 16,384-byte chunks, as the
// capture sink flushes them, alternately for "me" and "them", through RecordingStore::appendChannel
// with the key held in memory: each append seals a frame, appends it in place and rewrites
// "meta.json" atomically. The reference seals the same chunks with OpenSSL's AES-256-GCM in memory.
// The store runs in a folder in memory (/dev/shm), where the target applies: at most 100 times the
// reference; it runs once more in a folder beside this program (the build tree's file system), which
// is reported without a target, since there every "meta.json" rewrite waits for the disk.
//
//   bench_store_append [Google Benchmark flags]

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "storage/InMemoryRecordingKeyStore.h"
#include "storage/RecordingStore.h"

namespace ruzovired {
namespace {

constexpr std::size_t kBytesPerChannel = 14'400'000;  // 32,000 bit/s × 3,600 s ÷ 8
constexpr std::size_t kChunkBytes = 16'384;
constexpr double kTargetRatio = 100;

// The chunks of one channel: deterministic bytes, the last chunk short.
std::vector<std::vector<std::uint8_t>> makeChunks(std::uint8_t seed) {
    std::vector<std::vector<std::uint8_t>> chunks;
    std::uint32_t state = seed;
    for (std::size_t done = 0; done < kBytesPerChannel; done += kChunkBytes) {
        std::vector<std::uint8_t> chunk(std::min(kChunkBytes, kBytesPerChannel - done));
        for (auto& byte : chunk) {
            state = state * 1664525U + 1013904223U;
            byte = static_cast<std::uint8_t>(state >> 24);
        }
        chunks.push_back(std::move(chunk));
    }
    return chunks;
}

struct Audio {
    std::vector<std::vector<std::uint8_t>> me = makeChunks(1);
    std::vector<std::vector<std::uint8_t>> them = makeChunks(2);
};

const Audio& audio() {
    static const Audio shared;
    return shared;
}

// A fresh folder below `base`, removed with its contents at the end.
class Scratch {
  public:
    explicit Scratch(const std::filesystem::path& base) {
        std::string pattern = (base / "orvik-store-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed below " + base.string());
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

void appendHour(benchmark::State& state, const std::filesystem::path& base) {
    const auto& chunks = audio();
    auto keys = std::make_shared<InMemoryRecordingKeyStore>();
    keys->loadOrCreateKey();
    for (auto _ : state) {
        state.PauseTiming();
        Scratch scratch(base);
        RecordingStore store(scratch.path() / "recordings", keys);
        const auto id = store.begin("bench", "One hour").id;
        state.ResumeTiming();
        for (std::size_t i = 0; i < chunks.me.size(); ++i) {
            store.appendChannel(RecordingChannel::me, id, chunks.me[i]);
            store.appendChannel(RecordingChannel::them, id, chunks.them[i]);
        }
        state.PauseTiming();
        benchmark::DoNotOptimize(store.item(id).meEncryptedBytes);
        state.ResumeTiming();
    }
}

void storeInMemory(benchmark::State& state) {
    appendHour(state, "/dev/shm");
}

void storeOnBuildTree(benchmark::State& state) {
    appendHour(state, std::filesystem::read_symlink("/proc/self/exe").parent_path());
}

// The same chunks sealed with a fresh nonce each, associated data of the same length, in memory.
void bareAesGcm(benchmark::State& state) {
    const auto& chunks = audio();
    std::uint8_t key[32];
    RAND_bytes(key, sizeof key);
    const std::string aad(52, 'a');
    std::vector<std::uint8_t> box(12 + kChunkBytes + 16);
    for (auto _ : state) {
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        for (std::size_t i = 0; i < chunks.me.size(); ++i) {
            for (const auto* chunk : {&chunks.me[i], &chunks.them[i]}) {
                int length = 0;
                RAND_bytes(box.data(), 12);
                EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key, box.data());
                EVP_EncryptUpdate(context, nullptr, &length,
                                  reinterpret_cast<const unsigned char*>(aad.data()),
                                  static_cast<int>(aad.size()));
                EVP_EncryptUpdate(context, box.data() + 12, &length, chunk->data(),
                                  static_cast<int>(chunk->size()));
                EVP_EncryptFinal_ex(context, box.data() + 12 + chunk->size(), &length);
                EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, 16, box.data() + 12 + chunk->size());
                benchmark::DoNotOptimize(box.data());
            }
        }
        EVP_CIPHER_CTX_free(context);
    }
}

// Keeps the fastest run of each benchmark, by processor time and by wall time, while printing as
// usual.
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
    audio();  // made before any timing
    using Body = void (*)(benchmark::State&);
    const std::pair<const char*, Body> runs[] = {{"bare_aes_256_gcm", bareAesGcm},
                                                 {"store_append_in_memory", storeInMemory},
                                                 {"store_append_on_build_tree", storeOnBuildTree}};
    for (const auto& [name, body] : runs) {
        benchmark::RegisterBenchmark(name, body)
            ->Iterations(1)
            ->Repetitions(3)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto reference = reporter.best.find("bare_aes_256_gcm");
    const auto memory = reporter.best.find("store_append_in_memory");
    if (reference == reporter.best.end() || memory == reporter.best.end() || reference->second.cpu <= 0) {
        std::fprintf(stderr,
                     "store_append: the reference and the in-memory run must both run to compare them\n");
        return 2;
    }
    // Processor time: both run on one thread, so other load on the machine does not tilt the ratio.
    const double ratio = memory->second.cpu / reference->second.cpu;
    std::printf(
        "store_append: one hour of both channels; store in memory %.3f s, bare AES-256-GCM %.3f s, ratio "
        "%.1f "
        "(target <= %.0f)\n",
        memory->second.cpu, reference->second.cpu, ratio, kTargetRatio);
    if (const auto disk = reporter.best.find("store_append_on_build_tree"); disk != reporter.best.end()) {
        std::printf(
            "store_append: on the build tree's file system %.3f s of wall time (%.3f s processor), no "
            "target\n",
            disk->second.real, disk->second.cpu);
    }
    return ratio <= kTargetRatio ? 0 : 1;
}
