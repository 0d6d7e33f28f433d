#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "support/FileDescriptor.h"

namespace ruzovired {

// Walks the frames of a channel file on disk by the rules of ChannelFrames::frames, by positional
// reads of up to readAheadBytes at a time (one system call serves many frames), never mapping the
// file (a file cut short or a disk pulled out from under a mapping kills the process). A length is
// checked against the bytes left before anything is allocated. The file's size is taken when it is
// opened; bytes appended later are not read.
class ChannelFrameReader {
  public:
    static constexpr std::size_t readAheadBytes = 262144;

    struct Frame {
        std::uint64_t boxOffset;  // where the box starts in the file; its frame starts 4 bytes before
        std::vector<std::uint8_t> box;
    };

    // FileError when the file cannot be opened or its size read.
    explicit ChannelFrameReader(const std::filesystem::path& path);
    ChannelFrameReader(const ChannelFrameReader&) = delete;
    ChannelFrameReader& operator=(const ChannelFrameReader&) = delete;

    // The next complete frame; nothing once reading stops (end, zero length or torn tail). FileError
    // when a read fails.
    std::optional<Frame> next();
    // A frame whose box lies in the reader's own buffer, valid until the next call.
    struct FrameView {
        std::uint64_t boxOffset;
        std::span<const std::uint8_t> box;
    };
    // Like next, without copying the box out.
    std::optional<FrameView> nextView();

    std::uint64_t fileSize() const { return size_; }

  private:
    // Reads exactly the bytes at the offset; false when the file ends first.
    bool readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count);
    // The `count` bytes at the offset, from the bytes read ahead or from a new read; nothing when the
    // file ends first.
    const std::uint8_t* bytesAt(std::uint64_t offset, std::size_t count);

    std::filesystem::path path_;
    FileDescriptor fd_;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    bool stopped_ = false;
    std::vector<std::uint8_t> ahead_;
    std::uint64_t aheadOffset_ = 0;
};

}  // namespace ruzovired
