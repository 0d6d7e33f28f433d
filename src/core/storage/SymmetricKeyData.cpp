/*
 * Keeps the key in a fixed array, filled either from a span of checked length or by OpenSSL's
 * generator, and wiped on destruction.
 */
#include "storage/SymmetricKeyData.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>

#include <fmt/format.h>

#include "storage/KeychainStatus.h"
#include "storage/RecordingStoreError.h"
#include "support/Sha256.h"

namespace ruzovired {

SymmetricKeyData::SymmetricKeyData(std::span<const std::uint8_t> bytes) {
    // This check must precede the copy, which writes as many bytes as the span holds and would run
    // past the array for a longer one.
    if (bytes.size() != kByteCount) {
        throw RecordingStoreError::invalidKeyLength(static_cast<std::int64_t>(bytes.size()));
    }
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
}

SymmetricKeyData SymmetricKeyData::random() {
    SymmetricKeyData key;
    if (RAND_bytes(key.bytes_.data(), static_cast<int>(key.bytes_.size())) != 1) {
        throw keychainError(KeychainStatus::randomGeneratorFailed);
    }
    return key;
}

SymmetricKeyData::~SymmetricKeyData() {
    // A plain memset on an object about to die may be optimised away; OPENSSL_cleanse is not.
    OPENSSL_cleanse(bytes_.data(), bytes_.size());
}

std::string SymmetricKeyData::fingerprint() const {
    auto digest = sha256(std::span<const std::uint8_t>(bytes_));
    std::string text;
    for (std::size_t i = 0; i < 8; ++i) {
        // Padding to two digits keeps leading zeros: byte 10 gives "0a", not "a".
        text += fmt::format("{:02x}", digest[i]);
    }
    OPENSSL_cleanse(digest.data(), digest.size());
    return text;
}

bool operator==(const SymmetricKeyData& a, const SymmetricKeyData& b) {
    return CRYPTO_memcmp(a.bytes_.data(), b.bytes_.data(), SymmetricKeyData::kByteCount) == 0;
}

}  // namespace ruzovired
