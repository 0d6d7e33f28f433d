/*
 * Writes and walks length-prefixed frames. Both writers start from emptyFrame, which allocates the
 * whole frame at once and writes the length, and then fill the space behind it, either by copying
 * a finished box or by sealing straight into it. For reading, frames asks boxLengthAt at each
 * position until it gets nothing, so a torn tail ends the walk without an error.
 */
#include "storage/ChannelFrames.h"

#include <algorithm>
#include <limits>

#include "storage/RecordingCrypto.h"
#include "storage/RecordingStoreError.h"

namespace ruzovired::ChannelFrames {
namespace {

// A frame of `boxSize` bytes whose length field is written and whose box is still to be filled.
std::vector<std::uint8_t> emptyFrame(std::size_t boxSize) {
    if (boxSize > std::numeric_limits<std::uint32_t>::max()) {
        throw RecordingStoreError::crypto("a sealed box of " + std::to_string(boxSize) +
                                          " bytes is too long for a frame");
    }
    const auto length = static_cast<std::uint32_t>(boxSize);
    std::vector<std::uint8_t> framed(kLengthByteCount + boxSize);
    // The highest byte goes first, and each cast keeps the low eight bits of the shifted value: a
    // box of 300 bytes gives 0, 0, 1, 44.
    framed[0] = static_cast<std::uint8_t>(length >> 24);
    framed[1] = static_cast<std::uint8_t>(length >> 16);
    framed[2] = static_cast<std::uint8_t>(length >> 8);
    framed[3] = static_cast<std::uint8_t>(length);
    return framed;
}

}  // namespace

std::vector<std::uint8_t> frame(std::span<const std::uint8_t> box) {
    auto framed = emptyFrame(box.size());
    std::copy(box.begin(), box.end(), framed.begin() + kLengthByteCount);
    return framed;
}

std::vector<std::uint8_t> sealedFrame(std::span<const std::uint8_t> plaintext, const SymmetricKeyData& key,
                                      const Uuid& itemId, std::string_view role) {
    auto framed = emptyFrame(RecordingCrypto::sealedSize(plaintext.size()));
    RecordingCrypto::sealInto(plaintext, key, itemId, role, std::span(framed).subspan(kLengthByteCount));
    return framed;
}

std::optional<std::uint32_t> boxLengthAt(std::span<const std::uint8_t> head, std::uint64_t bytesLeft) {
    if (bytesLeft < kLengthByteCount || head.size() < kLengthByteCount) {
        return std::nullopt;
    }
    const std::uint32_t length = (std::uint32_t{head[0]} << 24) | (std::uint32_t{head[1]} << 16) |
                                 (std::uint32_t{head[2]} << 8) | std::uint32_t{head[3]};
    // The subtraction cannot wrap, since at least four bytes are left here. With 10 bytes left, a
    // length of 6 is accepted and 7 ends the reading.
    if (length == 0 || bytesLeft - kLengthByteCount < length) {
        return std::nullopt;
    }
    return length;
}

std::vector<std::span<const std::uint8_t>> frames(std::span<const std::uint8_t> bytes) {
    std::vector<std::span<const std::uint8_t>> boxes;
    std::size_t position = 0;
    // An accepted length fits in what is left, so position never passes the end and subspan stays
    // valid.
    while (auto length = boxLengthAt(bytes.subspan(position), bytes.size() - position)) {
        boxes.push_back(bytes.subspan(position + kLengthByteCount, *length));
        position += kLengthByteCount + *length;
    }
    return boxes;
}

}  // namespace ruzovired::ChannelFrames
