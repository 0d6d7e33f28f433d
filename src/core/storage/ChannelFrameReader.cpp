/*
 * Walks a channel file from front to back, where each frame is a length followed by a box of that
 * many bytes. nextView reads the length, has it checked against the bytes left, then fetches the
 * box; next does the same but copies the box out. Both share one position and one read-ahead
 * buffer, which bytesAt refills when a request falls outside it. The first frame that cannot be
 * read whole ends the walk for good.
 */
#include "storage/ChannelFrameReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "storage/ChannelFrames.h"
#include "support/FileError.h"

namespace ruzovired {
namespace {

constexpr std::uint64_t kFirstBoxOffset = ChannelFrames::kLengthByteCount;

}  // namespace

ChannelFrameReader::ChannelFrameReader(const std::filesystem::path& path)
    : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (!fd_.isOpen()) {
        throw FileError(errno, "open", path_);
    }
    struct stat status {};
    if (::fstat(fd_.get(), &status) != 0) {
        throw FileError(errno, "fstat", path_);
    }
    // Taken once at opening: what is left is measured against this size, so frames appended later
    // are not reached.
    size_ = static_cast<std::uint64_t>(status.st_size);
}

std::optional<ChannelFrameReader::Frame> ChannelFrameReader::next() {
    const auto view = nextView();
    if (!view) {
        return std::nullopt;
    }
    return Frame{view->boxOffset, std::vector<std::uint8_t>(view->box.begin(), view->box.end())};
}

std::optional<ChannelFrameReader::FrameView> ChannelFrameReader::nextView() {
    const std::uint64_t left = size_ - position_;
    const std::uint8_t* head = nullptr;
    if (stopped_ || left < ChannelFrames::kLengthByteCount ||
        (head = bytesAt(position_, ChannelFrames::kLengthByteCount)) == nullptr) {
        stopped_ = true;
        return std::nullopt;
    }
    std::array<std::uint8_t, ChannelFrames::kLengthByteCount> lengthBytes{};
    std::copy(head, head + lengthBytes.size(), lengthBytes.begin());
    const auto length = ChannelFrames::boxLengthAt(lengthBytes, left);
    if (!length) {
        stopped_ = true;
        return std::nullopt;
    }
    const std::uint64_t boxOffset = position_ + lengthBytes.size();
    const std::uint8_t* box = bytesAt(boxOffset, *length);
    if (box == nullptr) {
        stopped_ = true;
        return std::nullopt;
    }
    // Moves on only after the whole box was read. The returned view points into the read-ahead
    // buffer, so it must be used before the next call, which may refill that buffer.
    position_ = boxOffset + *length;
    return FrameView{boxOffset, {box, *length}};
}

const std::uint8_t* ChannelFrameReader::bytesAt(std::uint64_t offset, std::size_t count) {
    // With 50 bytes buffered from offset 100, a request for 30 bytes at 120 is served from memory
    // (20 + 30 = 50), but one for 31 is read anew.
    if (offset >= aheadOffset_ && offset - aheadOffset_ + count <= ahead_.size()) {
        return ahead_.data() + (offset - aheadOffset_);
    }
    // The first frame is read as it is (a caller may only look whether there is one); reading ahead
    // starts with the second.
    const std::uint64_t untilSize = offset < size_ && offset > kFirstBoxOffset ? size_ - offset : 0;
    // At least the requested count, otherwise the read-ahead size capped at the file's end: with a
    // read-ahead of 256 and 100 bytes left, a request for 4 reads 100.
    const auto wanted = static_cast<std::size_t>(
        std::max<std::uint64_t>(count, std::min<std::uint64_t>(readAheadBytes, untilSize)));
    ahead_.resize(wanted);
    aheadOffset_ = offset;
    if (readAt(offset, ahead_.data(), wanted)) {
        return ahead_.data();
    }
    // A file cut short since it was opened may still hold the bytes asked for, if not the rest.
    ahead_.resize(count);
    if (wanted > count && readAt(offset, ahead_.data(), count)) {
        return ahead_.data();
    }
    // An emptied buffer keeps later requests from being served bytes that were never read.
    ahead_.clear();
    return nullptr;
}

// Repeats short reads until the count is met. False means the file ended first; a read error other
// than an interruption throws.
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
