#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace ruzovired {

// The store key: exactly 32 bytes (AES-256). Every copy wipes its bytes when it goes away. The key
// itself is never written to a file, a log or a record; its fingerprint is.
class SymmetricKeyData {
  public:
    static constexpr std::size_t kByteCount = 32;

    // RecordingStoreError::invalidKeyLength with the count for anything but 32 bytes.
    explicit SymmetricKeyData(std::span<const std::uint8_t> bytes);
    // 32 bytes from the system's secure random generator; RecordingStoreError::keychain
    // (randomGeneratorFailed) when it fails.
    static SymmetricKeyData random();

    SymmetricKeyData(const SymmetricKeyData& other) = default;
    SymmetricKeyData& operator=(const SymmetricKeyData& other) = default;
    ~SymmetricKeyData();

    std::span<const std::uint8_t, kByteCount> bytes() const { return bytes_; }

    // The first 8 bytes of the SHA-256 digest of the key, as 16 lower-case hexadecimal characters.
    std::string fingerprint() const;

    // Compares in constant time.
    friend bool operator==(const SymmetricKeyData& a, const SymmetricKeyData& b);

  private:
    SymmetricKeyData() = default;

    std::array<std::uint8_t, kByteCount> bytes_{};
};

}  // namespace ruzovired
