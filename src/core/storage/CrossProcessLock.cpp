#include "storage/CrossProcessLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "support/AtomicFile.h"
#include "support/FileError.h"

namespace ruzovired {
namespace {

int openLockFile(const std::filesystem::path& file) {
    createPrivateDirectories(file.parent_path());
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw FileError(errno, "open", file);
    }
    return fd;
}

}  // namespace

CrossProcessLock::CrossProcessLock(const std::filesystem::path& file) : fd_(openLockFile(file)) {
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            const int error = errno;
            ::close(fd_);
            throw FileError(error, "flock", file);
        }
    }
}

CrossProcessLock::~CrossProcessLock() {
    // Closing the only descriptor of the open file releases the lock.
    ::close(fd_);
}

}  // namespace ruzovired
