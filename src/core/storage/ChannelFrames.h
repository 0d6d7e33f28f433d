#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "storage/SymmetricKeyData.h"
#include "support/Uuid.h"

namespace ruzovired {

// A channel file is frames back to back with no header: a 4-byte big-endian length L, then one sealed
// box of L bytes. Readers take every complete frame before the first zero length or short tail and
// ignore what follows; opening the boxes is the reader's own business.
namespace ChannelFrames {

inline constexpr std::size_t kLengthByteCount = 4;

// The frame of one box. RecordingStoreError::crypto for a box of 2^32 bytes or more.
std::vector<std::uint8_t> frame(std::span<const std::uint8_t> box);
// The frame of the box that seals `plaintext` for the file `role` of the recording, the same bytes
// as frame(RecordingCrypto::seal(...)) with the failures of both, sealed in place: a capture chunk
// is neither copied nor given a second buffer.
std::vector<std::uint8_t> sealedFrame(std::span<const std::uint8_t> plaintext, const SymmetricKeyData& key,
                                      const Uuid& itemId, std::string_view role);

// The rule both readers share: given the bytes at the reading position (at least the first four of
// them, when there are four) and how many bytes are left from there to the end, the length of the
// box that follows, or nothing when reading stops here.
std::optional<std::uint32_t> boxLengthAt(std::span<const std::uint8_t> head, std::uint64_t bytesLeft);

// The boxes of a whole channel file held in memory, as views into `bytes` (so a box's position in the
// file is its data() minus bytes.data(); its frame starts 4 bytes before).
std::vector<std::span<const std::uint8_t>> frames(std::span<const std::uint8_t> bytes);

}  // namespace ChannelFrames

}  // namespace ruzovired
