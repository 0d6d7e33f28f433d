// Sealing throughput of the recording store against the bare cipher it is built on.
//
// One hour of both channels (2 × 14,400,000 bytes, 32 kbit/s each) goes in 16,384-byte chunks, as the
// capture sink flushes them, alternately for "me" and "them", through the store's own sealing of a
// channel frame: what RecordingStore::appendChannel writes to the file, with the key already loaded
// and nothing written. The reference seals the same chunks with OpenSSL's AES-256-GCM through one
// cipher context whose key is set once, a fresh random nonce and the same associated data for each,
// into one buffer. The goal is a throughput of at least 0.8 times the reference's.
// Processor time of the calling thread; each side's fastest of its interleaved runs is compared.
//
//   bench_store_seal [Google Benchmark flags]

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "StoreBench.h"
#include "storage/ChannelFrames.h"
#include "storage/RecordingCrypto.h"

namespace ruzovired {
namespace {

using RecordingCrypto::kNonceByteCount;
using RecordingCrypto::kTagByteCount;

constexpr double kTargetThroughput = 0.8;

struct Audio {
    std::vector<std::vector<std::uint8_t>> me = bench::noiseChunks(1);
    std::vector<std::vector<std::uint8_t>> them = bench::noiseChunks(2);
    SymmetricKeyData key = SymmetricKeyData::random();
    Uuid id = Uuid::random();
};

const Audio& audio() {
    static const Audio shared;
    return shared;
}

void storeSeal(benchmark::State& state) {
    const auto& hour = audio();
    for (auto _ : state) {
        for (std::size_t i = 0; i < hour.me.size(); ++i) {
            const auto me = ChannelFrames::sealedFrame(hour.me[i], hour.key, hour.id, "me");
            benchmark::DoNotOptimize(me.data());
            const auto them = ChannelFrames::sealedFrame(hour.them[i], hour.key, hour.id, "them");
            benchmark::DoNotOptimize(them.data());
        }
    }
}

struct ContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// Seals one chunk after the nonce already at the head of `box`; false when the cipher fails.
bool bareSealInto(EVP_CIPHER_CTX* context, const std::string& aad, const std::vector<std::uint8_t>& chunk,
                  std::vector<std::uint8_t>& box) {
    int length = 0;
    auto* ciphertext = box.data() + kNonceByteCount;
    return RAND_bytes(box.data(), static_cast<int>(kNonceByteCount)) == 1 &&
           EVP_EncryptInit_ex(context, nullptr, nullptr, nullptr, box.data()) == 1 &&
           EVP_EncryptUpdate(context, nullptr, &length, reinterpret_cast<const unsigned char*>(aad.data()),
                             static_cast<int>(aad.size())) == 1 &&
           EVP_EncryptUpdate(context, ciphertext, &length, chunk.data(), static_cast<int>(chunk.size())) ==
               1 &&
           EVP_EncryptFinal_ex(context, ciphertext + chunk.size(), &length) == 1 &&
           EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagByteCount),
                               ciphertext + chunk.size()) == 1;
}

void bareAesGcm(benchmark::State& state) {
    const auto& hour = audio();
    const auto meAad = RecordingCrypto::associatedData(hour.id, "me");
    const auto themAad = RecordingCrypto::associatedData(hour.id, "them");
    std::vector<std::uint8_t> box(bench::kChunkBytes + RecordingCrypto::kOverheadByteCount);
    for (auto _ : state) {
        std::unique_ptr<EVP_CIPHER_CTX, ContextFree> context(EVP_CIPHER_CTX_new());
        bool sealed = context && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr,
                                                    hour.key.bytes().data(), nullptr) == 1;
        for (std::size_t i = 0; sealed && i < hour.me.size(); ++i) {
            sealed = bareSealInto(context.get(), meAad, hour.me[i], box) &&
                     bareSealInto(context.get(), themAad, hour.them[i], box);
            benchmark::DoNotOptimize(box.data());
        }
        if (!sealed) {
            state.SkipWithError("the cipher failed");
            break;
        }
    }
}

}  // namespace
}  // namespace ruzovired

int main(int argc, char** argv) {
    using namespace ruzovired;
    audio();  // made before any timing
    const auto best =
        bench::runFastest(argc, argv, {{"bare_aes_256_gcm_seal", bareAesGcm}, {"store_seal", storeSeal}}, 10);
    const auto reference = best.find("bare_aes_256_gcm_seal");
    const auto store = best.find("store_seal");
    if (reference == best.end() || store == best.end() || store->second.cpu <= 0) {
        std::fprintf(stderr,
                     "store_seal: the reference and the store's sealing must both run to compare them\n");
        return 2;
    }
    const double megabytes = 2.0 * static_cast<double>(bench::kBytesPerChannel) / 1e6;
    std::printf(
        "store_seal: one hour of both channels; store %.4f s (%.0f MB/s), bare AES-256-GCM %.4f s "
        "(%.0f MB/s)\n",
        store->second.cpu, megabytes / store->second.cpu, reference->second.cpu,
        megabytes / reference->second.cpu);
    // Throughput is the inverse of the time for the same bytes.
    const bool met = bench::reportGoal("store_seal_throughput", reference->second.cpu / store->second.cpu,
                                       kTargetThroughput, bench::Bound::atLeast);
    return met ? 0 : 1;
}
