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

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "StoreBench.h"
#include "capture/encoding/AACEncoder.h"

namespace ruzovired {
namespace {

constexpr std::size_t kFrames = 168'750;  // 3,600 s × 48,000 ÷ 1,024
constexpr double kTargetRatio = 4;

// The hour's ADTS frames (85 or 86 bytes each, adding up to the hour's bytes) in sink chunks.
std::vector<std::vector<std::uint8_t>> hourOfChunks() {
    std::vector<std::vector<std::uint8_t>> chunks(1);
    const std::size_t longer = bench::kBytesPerChannel - kFrames * 85;
    bench::NoiseBytes noise(7);
    for (std::size_t k = 0; k < kFrames; ++k) {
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

// The sealed hour with its "meta.json" as it stood while the recording was still open.
struct StrandedHour {
    bench::SealedHour sealed{hourOfChunks()};
    std::filesystem::path metaFile = sealed.itemFolder() / "meta.json";
    std::string meta = bench::readWhole(metaFile);
};

StrandedHour& hour() {
    static StrandedHour shared;
    return shared;
}

void recoveryProof(benchmark::State& state) {
    auto& stranded = hour();
    for (auto _ : state) {
        state.PauseTiming();
        writeWhole(stranded.metaFile, stranded.meta);
        state.ResumeTiming();
        const auto report = stranded.sealed.store->recoverStranded();
        if (report.recovered != 1) {
            state.SkipWithError("the stranded hour was not recovered");
            break;
        }
    }
}

void bareAesGcmOpen(benchmark::State& state) {
    bench::bareAesGcmOpen(state, hour().sealed);
}

}  // namespace
}  // namespace ruzovired

int main(int argc, char** argv) {
    using namespace ruzovired;
    hour();  // sealed before any timing
    const auto best = bench::runFastest(
        argc, argv, {{"bare_aes_256_gcm_open", bareAesGcmOpen}, {"recovery_proof", recoveryProof}}, 5);
    const auto reference = best.find("bare_aes_256_gcm_open");
    const auto proof = best.find("recovery_proof");
    if (reference == best.end() || proof == best.end() || reference->second.cpu <= 0) {
        std::fprintf(stderr,
                     "store_recovery_proof: the reference and the proof must both run to compare them\n");
        return 2;
    }
    // Processor time: both run on one thread, so other load on the machine does not tilt the ratio.
    const double ratio = proof->second.cpu / reference->second.cpu;
    std::printf(
        "store_recovery_proof: one hour of one channel; proof %.3f s, bare AES-256-GCM open %.3f s, ratio "
        "%.2f "
        "(target <= %.0f)\n",
        proof->second.cpu, reference->second.cpu, ratio, kTargetRatio);
    return ratio <= kTargetRatio ? 0 : 1;
}
