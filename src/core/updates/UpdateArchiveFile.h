#pragma once

#include <filesystem>

#include "support/FileDescriptor.h"

namespace ruzovired {

class UpdateDownloader;

// A downloaded update archive whose length and signature were checked, open for reading. Only the
// downloader makes one, so whatever unpacks an archive can only be given a verified one. Owns the
// file: it is removed from disk when this value goes. Move-only; one thread at a time.
class UpdateArchiveFile {
  public:
    UpdateArchiveFile(UpdateArchiveFile&& other) noexcept;
    UpdateArchiveFile& operator=(UpdateArchiveFile&& other) noexcept;
    UpdateArchiveFile(const UpdateArchiveFile&) = delete;
    UpdateArchiveFile& operator=(const UpdateArchiveFile&) = delete;
    ~UpdateArchiveFile();

    const std::filesystem::path& path() const { return path_; }
    // Open for reading from any offset (pread, or a seek to the start first).
    int descriptor() const { return descriptor_.get(); }

  private:
    friend class UpdateDownloader;
    UpdateArchiveFile(std::filesystem::path path, FileDescriptor descriptor)
        : path_(std::move(path)), descriptor_(std::move(descriptor)) {}

    void removeFile() noexcept;

    std::filesystem::path path_;
    FileDescriptor descriptor_;
};

}  // namespace ruzovired
