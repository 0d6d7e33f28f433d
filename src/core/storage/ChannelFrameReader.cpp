#include "storage/ChannelFrameReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "storage/ChannelFrames.h"
#include "support/FileError.h"

namespace ruzovired {

ChannelFrameReader::ChannelFrameReader(const std::filesystem::path& path)
    : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (!fd_.isOpen()) {
        throw FileError(errno, "open", path_);
    }
    struct stat status {};
    if (::fstat(fd_.get(), &status) != 0) {
        throw FileError(errno, "fstat", path_);
    }
    size_ = static_cast<std::uint64_t>(status.st_size);
}

std::optional<ChannelFrameReader::Frame> ChannelFrameReader::next() {
    std::array<std::uint8_t, ChannelFrames::kLengthByteCount> head{};
    const std::uint64_t left = size_ - position_;
    if (stopped_ || left < head.size() || !readAt(position_, head.data(), head.size())) {
        stopped_ = true;
        return std::nullopt;
    }
    auto length = ChannelFrames::boxLengthAt(head, left);
    if (!length) {
        stopped_ = true;
        return std::nullopt;
    }
    Frame frame{position_ + head.size(), std::vector<std::uint8_t>(*length)};
    if (!readAt(frame.boxOffset, frame.box.data(), frame.box.size())) {
        stopped_ = true;
        return std::nullopt;
    }
    position_ = frame.boxOffset + *length;
    return frame;
}

bool ChannelFrameReader::readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) {
    while (count > 0) {
        const ssize_t got = ::pread(fd_.get(), into, count, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError(errno, "pread", path_);
        }
        if (got == 0) {
            return false;
        }
        into += got;
        offset += static_cast<std::uint64_t>(got);
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace ruzovired
