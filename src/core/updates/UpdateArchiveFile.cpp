/*
 * Holds the rules by which a downloaded archive changes owner: a non-empty path means this value
 * must delete the file.
 */
#include "updates/UpdateArchiveFile.h"

#include <unistd.h>

#include <utility>

namespace ruzovired {

// The exchange leaves the source's path empty, which a plain move does not promise; otherwise its
// destructor would unlink the file.
UpdateArchiveFile::UpdateArchiveFile(UpdateArchiveFile&& other) noexcept
    : path_(std::exchange(other.path_, {})), descriptor_(std::move(other.descriptor_)) {}

UpdateArchiveFile& UpdateArchiveFile::operator=(UpdateArchiveFile&& other) noexcept {
    // Without this check a self-move would delete the file.
    if (this != &other) {
        removeFile();
        path_ = std::exchange(other.path_, {});
        descriptor_ = std::move(other.descriptor_);
    }
    return *this;
}

UpdateArchiveFile::~UpdateArchiveFile() {
    removeFile();
}

void UpdateArchiveFile::removeFile() noexcept {
    if (!path_.empty()) {
        unlink(path_.c_str());
        path_.clear();
    }
    if (descriptor_.isOpen()) {
        descriptor_.close();
    }
}

}  // namespace ruzovired
