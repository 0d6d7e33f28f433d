#pragma once

// Helpers shared by the store's tests: sealed channel files opened frame by frame, the store's
// errors expected, and a store over a temporary folder with a key held in memory.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/TempDir.h"
#include "common/TextFiles.h"
#include "storage/ChannelFrameReader.h"
#include "storage/RecordingCrypto.h"
#include "storage/RecordingStore.h"
#include "storage/RecordingStoreError.h"
#include "storage/doubles/InMemoryRecordingKeyStore.h"

namespace ruzovired::testing {

inline std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

// The body must fail with exactly this error.
template <class Body>
void expectStoreError(Body&& body, const RecordingStoreError& expected) {
    try {
        body();
        ADD_FAILURE() << "expected " << expected.what();
    } catch (const RecordingStoreError& error) {
        EXPECT_EQ(error, expected) << error.what() << ": " << error.text();
    }
}

inline SymmetricKeyData keyOfByte(std::uint8_t fill) {
    const std::vector<std::uint8_t> bytes(SymmetricKeyData::kByteCount, fill);
    return SymmetricKeyData(bytes);
}

// Opens a box the way the documented layout says, with nothing of ours but the bytes.
inline std::optional<std::vector<std::uint8_t>> openWithRawEvp(std::span<const std::uint8_t> box,
                                                               std::span<const std::uint8_t> key,
                                                               const std::string& aad) {
    if (box.size() < 28) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> plain(box.size() - 28);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int length = 0;
    bool ok = EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key.data(), box.data()) == 1 &&
              EVP_DecryptUpdate(context, nullptr, &length, reinterpret_cast<const unsigned char*>(aad.data()),
                                static_cast<int>(aad.size())) == 1 &&
              EVP_DecryptUpdate(context, plain.data(), &length, box.data() + 12,
                                static_cast<int>(plain.size())) == 1 &&
              EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, 16,
                                  const_cast<std::uint8_t*>(box.data() + box.size() - 16)) == 1 &&
              EVP_DecryptFinal_ex(context, plain.data() + plain.size(), &length) == 1;
    EVP_CIPHER_CTX_free(context);
    return ok ? std::optional(plain) : std::nullopt;
}

// The boxes of a channel file split by hand: a 4-byte big-endian length, then the box.
inline std::vector<std::vector<std::uint8_t>> splitFramesByHand(const std::string& file) {
    std::vector<std::vector<std::uint8_t>> boxes;
    std::size_t at = 0;
    while (at + 4 <= file.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(file.data() + at);
        const std::size_t length =
            (std::size_t{p[0]} << 24) | (std::size_t{p[1]} << 16) | (std::size_t{p[2]} << 8) | p[3];
        if (length == 0 || at + 4 + length > file.size()) {
            break;
        }
        boxes.emplace_back(p + 4, p + 4 + length);
        at += 4 + length;
    }
    return boxes;
}

// Every frame of a channel file opened under the recording's UUID and role, in order.
inline std::vector<std::vector<std::uint8_t>> openAllFrames(const std::filesystem::path& file,
                                                            const SymmetricKeyData& key, const Uuid& id,
                                                            std::string_view role) {
    std::vector<std::vector<std::uint8_t>> chunks;
    ChannelFrameReader reader(file);
    while (auto frame = reader.next()) {
        chunks.push_back(RecordingCrypto::open(frame->box, key, id, role));
    }
    return chunks;
}

// A fresh folder of this test's own, removed with everything in it at the end; in memory (/dev/shm)
// when asked and available, for tests whose thousands of flushed writes would otherwise wait on the
// disk.
class ScratchDir {
  public:
    explicit ScratchDir(bool inMemory = false)
        : ScratchDir(Parent{inMemory && std::filesystem::is_directory("/dev/shm")
                                ? std::filesystem::path("/dev/shm")
                                : std::filesystem::temp_directory_path()}) {}
    // One below the given folder, for tests that need a particular file system.
    static ScratchDir below(const std::filesystem::path& parent) { return ScratchDir(Parent{parent}); }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    struct Parent {
        std::filesystem::path path;
    };
    explicit ScratchDir(const Parent& parent) {
        std::string pattern = (std::filesystem::absolute(parent.path) / "orvik-store-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed below " + parent.path.string());
        }
        path_ = pattern;
    }

    std::filesystem::path path_;
};

// A store on a fresh temporary folder whose key lives in memory; its clock moves one second per
// reading so recordings sort by the order they were begun.
struct StoreFixture {
    explicit StoreFixture(bool inMemoryFolder = false) : temp(inMemoryFolder) {}

    ScratchDir temp;
    std::filesystem::path root = temp.path() / "recordings";
    SymmetricKeyData key = keyOfByte(0x5a);
    std::shared_ptr<InMemoryRecordingKeyStore> keys = std::make_shared<InMemoryRecordingKeyStore>(key);
    std::atomic<std::int64_t> ticks{0};
    std::unique_ptr<RecordingStore> store = makeStore();

    std::unique_ptr<RecordingStore> makeStore() {
        return std::make_unique<RecordingStore>(root, keys, [this] {
            return std::chrono::system_clock::time_point(std::chrono::seconds(1741944413 + ticks++));
        });
    }
    std::filesystem::path folder(const Uuid& id) const { return root / id.string(); }
    std::filesystem::path file(const Uuid& id, std::string_view name) const { return folder(id) / name; }
    std::string meta(const Uuid& id) const { return readText(file(id, "meta.json")); }
};

}  // namespace ruzovired::testing
