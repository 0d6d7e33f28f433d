/*
 * Thin wrappers over POSIX calls that return the error number instead of leaving it in errno,
 * where a later call could overwrite it.
 */
#include "support/PosixWrites.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "support/ByteViews.h"
#include "support/FileDescriptor.h"

namespace ruzovired {

int writeAll(int fd, std::string_view bytes, std::size_t* written) {
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t step = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (step < 0 && errno == EINTR) {
            continue;
        }
        if (step <= 0) {
            // A write that returns 0 sets no errno, so EIO stands in; trying again could loop for
            // ever.
            error = step < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(step);
    }
    if (written != nullptr) {
        *written = done;
    }
    return error;
}

int writeAll(int fd, std::span<const std::uint8_t> bytes, std::size_t* written) {
    return writeAll(fd, asText(bytes), written);
}

int syncFolder(const std::filesystem::path& folder) {
    const FileDescriptor fd(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen()) {
        return errno;
    }
    // The result is worked out before the descriptor's destructor closes the folder, so that close
    // cannot change the errno returned.
    return ::fsync(fd.get()) == 0 ? 0 : errno;
}

}  // namespace ruzovired
