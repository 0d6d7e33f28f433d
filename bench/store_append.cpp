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

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "StoreBench.h"

namespace ruzovired {
namespace {

using bench::kChunkBytes;

constexpr double kTargetRatio = 100;

struct Audio {
    std::vector<std::vector<std::uint8_t>> me = bench::noiseChunks(1);
    std::vector<std::vector<std::uint8_t>> them = bench::noiseChunks(2);
};

const Audio& audio() {
    static const Audio shared;
    return shared;
}

void appendHour(benchmark::State& state, const std::filesystem::path& base) {
    const auto& chunks = audio();
    auto keys = std::make_shared<InMemoryRecordingKeyStore>();
    keys->loadOrCreateKey();
    for (auto _ : state) {
        state.PauseTiming();
        bench::Scratch scratch(base);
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

}  // namespace
}  // namespace ruzovired

int main(int argc, char** argv) {
    using namespace ruzovired;
    audio();  // made before any timing
    const auto best = bench::runFastest(argc, argv,
                                        {{"bare_aes_256_gcm", bareAesGcm},
                                         {"store_append_in_memory", storeInMemory},
                                         {"store_append_on_build_tree", storeOnBuildTree}},
                                        3);
    const auto reference = best.find("bare_aes_256_gcm");
    const auto memory = best.find("store_append_in_memory");
    if (reference == best.end() || memory == best.end() || reference->second.cpu <= 0) {
        std::fprintf(stderr,
                     "store_append: the reference and the in-memory run must both run to compare them\n");
        return 2;
    }
    // Processor time: both run on one thread, so other load on the machine does not tilt the ratio.
    const double ratio = memory->second.cpu / reference->second.cpu;
    std::printf("store_append: one hour of both channels; store in memory %.3f s, bare AES-256-GCM %.3f s\n",
                memory->second.cpu, reference->second.cpu);
    const bool met = bench::reportGoal("store_append", ratio, kTargetRatio);
    if (const auto disk = best.find("store_append_on_build_tree"); disk != best.end()) {
        std::printf(
            "store_append: on the build tree's file system %.3f s of wall time (%.3f s processor), no "
            "target\n",
            disk->second.real, disk->second.cpu);
    }
    return met ? 0 : 1;
}
