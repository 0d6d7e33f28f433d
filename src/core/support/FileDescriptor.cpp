/*
 * Each handover puts -1 in the member as it takes the number out, so the object that gave a
 * descriptor up does not close it again.
 */
#include "support/FileDescriptor.h"

#include <unistd.h>

#include <utility>

namespace ruzovired {

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) {
        ::close(fd_);  // nothing can be reported from here; close() reports when it matters
    }
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this test a self-move would close the descriptor and then keep its number.
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

int FileDescriptor::close() {
    // The member is already -1 when the system call runs, so the destructor makes no second
    // attempt even if this one fails.
    return ::close(std::exchange(fd_, -1));
}

int FileDescriptor::release() {
    return std::exchange(fd_, -1);
}

}  // namespace ruzovired
