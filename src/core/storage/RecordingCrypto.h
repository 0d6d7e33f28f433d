#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/SymmetricKeyData.h"
#include "support/Uuid.h"

namespace ruzovired {

// AES-256-GCM boxes bound to one file of one recording. A box is nonce (12 bytes), ciphertext (as
// long as the plaintext) and tag (16 bytes), so always 28 bytes longer than what it seals. The
// associated data is the format tag, the recording's UUID in upper case, "|" and the file's role
// ("me", "them", "me.env", "them.env", "transcript", "people"): a box moved to another recording or
// put in place of another file does not open.
namespace RecordingCrypto {

// The 13 ASCII bytes that mark the format and its version at the head of the associated data. A
// build that reads a store must use the value of the build that wrote it.
inline constexpr std::string_view kFormatTag = "RUZOVIRED-AE1";
inline constexpr std::size_t kNonceByteCount = 12;
inline constexpr std::size_t kTagByteCount = 16;
inline constexpr std::size_t kOverheadByteCount = kNonceByteCount + kTagByteCount;

std::string associatedData(const Uuid& itemId, std::string_view role);

// The length of the box that seals `plaintextSize` bytes. RecordingStoreError::crypto "AES-GCM seal
// produced no combined box" for more than the cipher takes at once (2^31 - 29 bytes).
std::size_t sealedSize(std::size_t plaintextSize);

// A fresh random nonce for every box. RecordingStoreError::crypto "AES-GCM seal produced no combined
// box" when the random generator or the cipher fails.
std::vector<std::uint8_t> seal(std::span<const std::uint8_t> plaintext, const SymmetricKeyData& key,
                               const Uuid& itemId, std::string_view role);
// Like seal, into `box`, exactly 28 bytes longer than the plaintext: a caller that keeps the box
// inside a larger buffer seals it there instead of copying it in. std::invalid_argument for a box
// of any other length.
void sealInto(std::span<const std::uint8_t> plaintext, const SymmetricKeyData& key, const Uuid& itemId,
              std::string_view role, std::span<std::uint8_t> box);

// The plaintext. AesGcmError: malformed for fewer than 28 bytes, authenticationFailure when the tag
// does not match.
std::vector<std::uint8_t> open(std::span<const std::uint8_t> box, const SymmetricKeyData& key,
                               const Uuid& itemId, std::string_view role);
// Like open, into `plaintext`, resized to fit: a caller opening box after box keeps one buffer
// instead of allocating and clearing one per box. Cleared when the tag does not match.
void openInto(std::span<const std::uint8_t> box, const SymmetricKeyData& key, const Uuid& itemId,
              std::string_view role, std::vector<std::uint8_t>& plaintext);

}  // namespace RecordingCrypto

}  // namespace ruzovired
