#pragma once

// What the recording-store benchmarks share: the audio they feed in, a scratch folder, one hour of
// a channel sealed into a store and the bare OpenSSL reference that opens its boxes. Header only:
// every bench/*.cpp is a program of its own.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "FastestRuns.h"
#include "storage/ChannelFrames.h"
#include "storage/RecordingCrypto.h"
#include "storage/RecordingStore.h"
#include "storage/doubles/InMemoryRecordingKeyStore.h"

namespace ruzovired::bench {

inline constexpr std::size_t kBytesPerChannel = 14'400'000;  // 32,000 bit/s × 3,600 s ÷ 8
inline constexpr std::size_t kChunkBytes = 16'384;           // what the capture sink flushes at once

// Deterministic bytes standing in for audio: the high byte of a linear congruential generator.
class NoiseBytes {
  public:
    explicit NoiseBytes(std::uint32_t seed) : state_(seed) {}
    std::uint8_t next() {
        state_ = state_ * 1664525U + 1013904223U;
        return static_cast<std::uint8_t>(state_ >> 24);
    }

  private:
    std::uint32_t state_;
};

// One hour of one channel in sink chunks of noise, the last chunk short.
inline std::vector<std::vector<std::uint8_t>> noiseChunks(std::uint32_t seed) {
    NoiseBytes noise(seed);
    std::vector<std::vector<std::uint8_t>> chunks;
    for (std::size_t done = 0; done < kBytesPerChannel; done += kChunkBytes) {
        std::vector<std::uint8_t> chunk(std::min(kChunkBytes, kBytesPerChannel - done));
        for (auto& byte : chunk) {
            byte = noise.next();
        }
        chunks.push_back(std::move(chunk));
    }
    return chunks;
}

inline std::string readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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

// A recording whose "me" channel holds the given chunks, appended one by one through the store in
// a folder in memory (/dev/shm) with the key held in memory. Made once, before any timing.
class SealedHour {
  public:
    explicit SealedHour(const std::vector<std::vector<std::uint8_t>>& chunks) {
        keys->loadOrCreateKey();
        store = std::make_unique<RecordingStore>(scratch.path() / "recordings", keys);
        id = store->begin("bench", "One hour").id;
        for (const auto& chunk : chunks) {
            store->appendChannel(RecordingChannel::me, id, chunk);
        }
        channelFile = readWhole(itemFolder() / "me.aenc");
    }

    std::filesystem::path itemFolder() const { return store->rootURL() / id.string(); }

    // The sealed boxes of the channel file, in file order.
    std::vector<std::span<const std::uint8_t>> boxes() const {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(channelFile.data());
        return ChannelFrames::frames({bytes, channelFile.size()});
    }

    Scratch scratch{"/dev/shm"};
    std::shared_ptr<InMemoryRecordingKeyStore> keys = std::make_shared<InMemoryRecordingKeyStore>();
    std::unique_ptr<RecordingStore> store;  // goes before the scratch folder does
    Uuid id = Uuid::random();
    std::string channelFile;
};

// The reference: the hour's "me" boxes, already in memory, opened with OpenSSL's AES-256-GCM and
// the same associated data, with nothing of the store around it.
inline void bareAesGcmOpen(benchmark::State& state, const SealedHour& hour) {
    const auto boxes = hour.boxes();
    const auto key = hour.keys->loadKey();
    const auto aad = RecordingCrypto::associatedData(hour.id, "me");
    std::size_t largest = 0;
    for (const auto box : boxes) {
        largest = std::max(largest, box.size());
    }
    std::vector<std::uint8_t> plain(largest);
    for (auto _ : state) {
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        bool opened = true;
        for (const auto box : boxes) {
            const auto size = static_cast<int>(box.size() - RecordingCrypto::kOverheadByteCount);
            const auto* tag = box.data() + box.size() - RecordingCrypto::kTagByteCount;
            int length = 0;
            opened = opened &&
                     EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key.bytes().data(),
                                        box.data()) == 1 &&
                     EVP_DecryptUpdate(context, nullptr, &length,
                                       reinterpret_cast<const unsigned char*>(aad.data()),
                                       static_cast<int>(aad.size())) == 1 &&
                     EVP_DecryptUpdate(context, plain.data(), &length,
                                       box.data() + RecordingCrypto::kNonceByteCount, size) == 1 &&
                     EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, RecordingCrypto::kTagByteCount,
                                         const_cast<std::uint8_t*>(tag)) == 1 &&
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

}  // namespace ruzovired::bench
