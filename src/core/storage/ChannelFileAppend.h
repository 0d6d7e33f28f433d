#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

namespace ruzovired {

// Appending frames to a channel file in place, so that a failed append never leaves half a frame in
// front of the next one.
namespace ChannelFileAppend {

struct Hooks {
    // Replaces the write of the frame at the offset (the file's end) into the open descriptor.
    std::function<void(int fd, std::uint64_t offset, std::span<const std::uint8_t> frame)> frameWrite;
    // Replaces the cut of the file back to the length.
    std::function<void(int fd, std::uint64_t length)> cutBack;
};

// Appends the frame at the file's end and flushes it to the disk before returning; a missing file is
// written whole, atomically, with mode 0600. When the write or the flush fails the file is cut back to where
// it ended and that error is thrown. When the cut fails too, the process remembers where the last whole
// frame of that file ends: every later append first tries the cut again and, while the file stays longer than
// that, appends nothing and throws the remembered write error. Open, size and write failures are FileError
// unless a hook throws something else.
void appendFrame(const std::filesystem::path& file, std::span<const std::uint8_t> frame, const Hooks& hooks);

// Forgets a remembered cut of a file that was replaced whole or removed.
void forgetFailedCutBack(const std::filesystem::path& file);

}  // namespace ChannelFileAppend

}  // namespace ruzovired
