#pragma once

#include <filesystem>

#include "support/FileDescriptor.h"

namespace ruzovired {

// An exclusive advisory lock (flock) on a file, held for the life of the object. Excludes other
// processes and other objects of this process alike, since each object opens the file anew.
class CrossProcessLock {
  public:
    // Waits until the lock is held. Creates the file's folder (0700) and the file (0600) when
    // missing. FileError when either cannot be made or the lock cannot be taken.
    explicit CrossProcessLock(const std::filesystem::path& file);
    CrossProcessLock(const CrossProcessLock&) = delete;
    CrossProcessLock& operator=(const CrossProcessLock&) = delete;

  private:
    // Closing the only descriptor of the open file releases the lock.
    FileDescriptor fd_;
};

}  // namespace ruzovired
