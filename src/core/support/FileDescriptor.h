#pragma once

namespace ruzovired {

// Owns an open file descriptor and closes it on every path out. A negative number holds nothing,
// so the result of a failed open() can be wrapped as it is and tested with isOpen().
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

    // Closes now, so that a failing close can be reported: close()'s own result (-1 with errno set
    // on failure). The descriptor is given up either way.
    int close();

    // Gives the descriptor up without closing it.
    int release();

  private:
    int fd_ = -1;
};

}  // namespace ruzovired
