#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/GateSleeper.h"
#include "support/Sha256.h"
#include "support/doubles/ManualClock.h"
#include "upload/CurlPutRunner.h"

namespace ruzovired {

// Results print as their fields when an expectation on them fails.
inline void PrintTo(const AudioTransferResult& result, std::ostream* out) {
    *out << "{status " << (result.status ? std::to_string(*result.status) : "none") << ", "
         << result.bytesSent << " bytes, message " << (result.message ? '"' + *result.message + '"' : "none")
         << (result.handedOff ? ", handed off}" : "}");
}

}  // namespace ruzovired

namespace ruzovired::testing {

inline const std::string kMeKey = "0F8E2C6A-1B3D-4E5F-8A9B-0C1D2E3F4A5B-me";
inline const std::string kThemKey = "0F8E2C6A-1B3D-4E5F-8A9B-0C1D2E3F4A5B-them";

// Writes `size` bytes of a fixed pseudo-random pattern in 1 MiB blocks and returns their SHA-256.
inline Sha256::Digest writePatternFile(const std::filesystem::path& path, std::int64_t size) {
    std::ofstream out(path, std::ios::binary);
    Sha256 hash;
    std::vector<char> block(1 << 20);
    std::uint32_t state = 0x9E3779B9u;
    for (std::int64_t written = 0; written < size;) {
        const auto length = static_cast<std::size_t>(std::min<std::int64_t>(size - written, block.size()));
        for (std::size_t i = 0; i < length; ++i) {
            state = state * 1664525u + 1013904223u;
            block[i] = static_cast<char>(state >> 24);
        }
        out.write(block.data(), static_cast<std::streamsize>(length));
        hash.update(std::string_view(block.data(), length));
        written += static_cast<std::int64_t>(length);
    }
    return hash.finish();
}

// The runner options of a test: a manual clock and a gate sleeper, so nothing waits for time.
struct TransferTestClocks {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000);
    std::shared_ptr<GateSleeper> sleeper = std::make_shared<GateSleeper>();

    CurlPutRunner::Options options() const { return {clock, sleeper}; }
};

// Runs a blocking call on a thread of its own; the future gives its result.
template <typename Call>
auto inBackground(Call call) {
    return std::async(std::launch::async, std::move(call));
}

}  // namespace ruzovired::testing
