// Cost of proving a stranded channel at launch against the bare cipher it is built on.
//
// One hour of one channel (14,400,000 bytes of ADTS audio at 32 kbit/s, 48 kHz) is sealed through
// RecordingStore::appendChannel in the chunks the capture sink flushes (whole ADTS frames, at least
// 16,384 bytes), in a folder in memory (/dev/shm). Each run puts the stranded "meta.json" back and
// lets RecordingStore::recoverStranded prove the channel: every frame read from the file, opened and
// its audio parsed, then the recording finalized. The reference opens the same boxes, already in
// memory, with OpenSSL's AES-256-GCM. Target: the proof takes at most 4 times the reference.
//
//   bench_store_recovery_proof [Google Benchmark flags]

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <unistd.h>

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

#include "capture/AACEncoder.h"
#include "storage/ChannelFrames.h"
#include "storage/InMemoryRecordingKeyStore.h"
#include "storage/RecordingCrypto.h"
#include "storage/RecordingStore.h"

namespace ruzovired {
namespace {

constexpr std::size_t kBytesPerChannel = 14'400'000;  // 32,000 bit/s × 3,600 s ÷ 8
constexpr std::size_t kFrames = 168'750;              // 3,600 s × 48,000 ÷ 1,024
constexpr std::size_t kFlushBytes = 16'384;
constexpr double kTargetRatio = 4;

// The hour's ADTS frames (85 or 86 bytes each, adding up to the hour's bytes) in sink chunks.
std::vector<std::vector<std::uint8_t>> hourOfChunks() {
    std::vector<std::vector<std::uint8_t>> chunks(1);
    const std::size_t longer = kBytesPerChannel - kFrames * 85;
    std::uint32_t state = 7;
    for (std::size_t k = 0; k < kFrames; ++k) {
        const std::size_t length = k < longer ? 86 : 85;
        const auto header = AACEncoder::adtsHeader(length - 7, 48000).value();
        auto& chunk = chunks.back();
        chunk.insert(chunk.end(), header.begin(), header.end());
        for (std::size_t i = 7; i < length; ++i) {
            state = state * 1664525U + 1013904223U;
            chunk.push_back(static_cast<std::uint8_t>(state >> 24));
        }
        if (chunk.size() >= kFlushBytes) {
            chunks.emplace_back();
        }
    }
    if (chunks.back().empty()) {
        chunks.pop_back();
    }
    return chunks;
}

std::string readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeWhole(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A stranded recording of one sealed hour in a folder in memory, removed at the end.
struct StrandedHour {
    StrandedHour() {
        std::string pattern = "/dev/shm/orvik-recovery-bench-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed below /dev/shm");
        }
        folder = pattern;
        keys->loadOrCreateKey();
        store = std::make_unique<RecordingStore>(folder / "recordings", keys);
        id = store->begin("bench", "One hour").id;
        for (const auto& chunk : hourOfChunks()) {
            store->appendChannel(RecordingChannel::me, id, chunk);
        }
        meta = readWhole(metaFile());
        channel = readWhole(folder / "recordings" / id.string() / "me.aenc");
    }
    ~StrandedHour() {
        store.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    StrandedHour(const StrandedHour&) = delete;
    StrandedHour& operator=(const StrandedHour&) = delete;

    std::filesystem::path metaFile() const { return folder / "recordings" / id.string() / "meta.json"; }

    std::filesystem::path folder;
    std::shared_ptr<InMemoryRecordingKeyStore> keys = std::make_shared<InMemoryRecordingKeyStore>();
    std::unique_ptr<RecordingStore> store;
    Uuid id = Uuid::random();
    std::string meta;
    std::string channel;
};

StrandedHour& hour() {
    static StrandedHour shared;
    return shared;
}

void recoveryProof(benchmark::State& state) {
    auto& stranded = hour();
    for (auto _ : state) {
        state.PauseTiming();
        writeWhole(stranded.metaFile(), stranded.meta);
        state.ResumeTiming();
        const auto report = stranded.store->recoverStranded();
        if (report.recovered != 1) {
            state.SkipWithError("the stranded hour was not recovered");
            break;
        }
    }
}

void bareAesGcmOpen(benchmark::State& state) {
    auto& stranded = hour();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stranded.channel.data());
    const auto boxes = ChannelFrames::frames({bytes, stranded.channel.size()});
    const auto key = stranded.keys->loadKey();
    const auto aad = RecordingCrypto::associatedData(stranded.id, "me");
    std::vector<std::uint8_t> plain(kFlushBytes * 2);
    for (auto _ : state) {
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        bool opened = true;
        for (const auto box : boxes) {
            const auto size = static_cast<int>(box.size() - 28);
            int length = 0;
            opened = opened &&
                     EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key.bytes().data(),
                                        box.data()) == 1 &&
                     EVP_DecryptUpdate(context, nullptr, &length,
                                       reinterpret_cast<const unsigned char*>(aad.data()),
                                       static_cast<int>(aad.size())) == 1 &&
                     EVP_DecryptUpdate(context, plain.data(), &length, box.data() + 12, size) == 1 &&
                     EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, 16,
                                         const_cast<std::uint8_t*>(box.data() + box.size() - 16)) == 1 &&
                     EVP_DecryptFinal_ex(context, plain.data() + size, &length) == 1;
            benchmark::DoNotOptimize(plain.data());
        }
        EVP_CIPHER_CTX_free(context);
        if (!opened) {
            state.SkipWithError("a box did not open");
            break;
        }
    }
}

// Keeps the fastest run of each benchmark by processor time, while printing as usual.
class FastestReporter final : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.error_occurred) {
                continue;
            }
            const double cpu = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            const std::string name = run.run_name.function_name;
            const auto found = best.find(name);
            best[name] = found == best.end() ? cpu : std::min(found->second, cpu);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> best;
};

}  // namespace
}  // namespace ruzovired

int main(int argc, char** argv) {
    using namespace ruzovired;
    hour();  // sealed before any timing
    using Body = void (*)(benchmark::State&);
    const std::pair<const char*, Body> runs[] = {{"bare_aes_256_gcm_open", bareAesGcmOpen},
                                                 {"recovery_proof", recoveryProof}};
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
    const auto proof = reporter.best.find("recovery_proof");
    if (reference == reporter.best.end() || proof == reporter.best.end() || reference->second <= 0) {
        std::fprintf(stderr,
                     "store_recovery_proof: the reference and the proof must both run to compare them\n");
        return 2;
    }
    // Processor time: both run on one thread, so other load on the machine does not tilt the ratio.
    const double ratio = proof->second / reference->second;
    std::printf(
        "store_recovery_proof: one hour of one channel; proof %.3f s, bare AES-256-GCM open %.3f s, ratio "
        "%.2f "
        "(target <= %.0f)\n",
        proof->second, reference->second, ratio, kTargetRatio);
    return ratio <= kTargetRatio ? 0 : 1;
}
