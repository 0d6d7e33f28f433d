#include "storage/ChannelFrames.h"

#include <limits>

#include "storage/RecordingStoreError.h"

namespace ruzovired::ChannelFrames {

std::vector<std::uint8_t> frame(std::span<const std::uint8_t> box) {
    if (box.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw RecordingStoreError::crypto("a sealed box of " + std::to_string(box.size()) +
                                          " bytes is too long for a frame");
    }
    const auto length = static_cast<std::uint32_t>(box.size());
    std::vector<std::uint8_t> framed;
    framed.reserve(kLengthByteCount + box.size());
    framed.push_back(static_cast<std::uint8_t>(length >> 24));
    framed.push_back(static_cast<std::uint8_t>(length >> 16));
    framed.push_back(static_cast<std::uint8_t>(length >> 8));
    framed.push_back(static_cast<std::uint8_t>(length));
    framed.insert(framed.end(), box.begin(), box.end());
    return framed;
}

std::optional<std::uint32_t> boxLengthAt(std::span<const std::uint8_t> head, std::uint64_t bytesLeft) {
    if (bytesLeft < kLengthByteCount || head.size() < kLengthByteCount) {
        return std::nullopt;
    }
    const std::uint32_t length = (std::uint32_t{head[0]} << 24) | (std::uint32_t{head[1]} << 16) |
                                 (std::uint32_t{head[2]} << 8) | std::uint32_t{head[3]};
    if (length == 0 || bytesLeft - kLengthByteCount < length) {
        return std::nullopt;
    }
    return length;
}

std::vector<std::span<const std::uint8_t>> frames(std::span<const std::uint8_t> bytes) {
    std::vector<std::span<const std::uint8_t>> boxes;
    std::size_t position = 0;
    while (auto length = boxLengthAt(bytes.subspan(position), bytes.size() - position)) {
        boxes.push_back(bytes.subspan(position + kLengthByteCount, *length));
        position += kLengthByteCount + *length;
    }
    return boxes;
}

}  // namespace ruzovired::ChannelFrames
