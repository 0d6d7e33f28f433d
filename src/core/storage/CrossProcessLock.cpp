/*
 * Takes the lock in the constructor and leaves its release to the descriptor member.
 */
#include "storage/CrossProcessLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "support/AtomicFile.h"
#include "support/FileError.h"

namespace ruzovired {
namespace {

FileDescriptor openLockFile(const std::filesystem::path& file) {
    createPrivateDirectories(file.parent_path());
    FileDescriptor fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd.isOpen()) {
        throw FileError(errno, "open", file);
    }
    return fd;
}

}  // namespace

CrossProcessLock::CrossProcessLock(const std::filesystem::path& file) : fd_(openLockFile(file)) {
    // A signal can interrupt the wait with EINTR, which only means asking again; on other errors
    // the throw closes fd_, which is already built.
    while (::flock(fd_.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            throw FileError(errno, "flock", file);
        }
    }
}

}  // namespace ruzovired
