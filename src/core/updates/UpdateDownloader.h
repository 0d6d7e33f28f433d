#pragma once

#include <filesystem>
#include <optional>
#include <stop_token>

#include "updates/UpdateArchiveFile.h"
#include "updates/UpdateCandidate.h"
#include "updates/UpdatePublicKey.h"

namespace ruzovired {

// Downloads a candidate's archive into the updates cache folder (made 0700) as a new file of its
// own (created exclusively, 0600), refuses it when it is longer or shorter than the feed said or
// its signature does not hold, and hands it over only then. On every failure the file is gone.
// Blocks the calling thread; holds no state between calls. Throws UpdateFetchError,
// UpdateVerificationError, FileError (the cache folder or file), CancellationError.
class UpdateDownloader {
  public:
    UpdateDownloader(std::filesystem::path folder, UpdatePublicKey key)
        : folder_(std::move(folder)), key_(key) {}

    // $XDG_CACHE_HOME/ai.brenvale.ruzovired/updates; nothing without a usable cache folder.
    static std::optional<std::filesystem::path> defaultFolder();

    UpdateArchiveFile download(const UpdateCandidate& candidate, std::stop_token stop = {}) const;

  private:
    std::filesystem::path folder_;
    UpdatePublicKey key_;
};

}  // namespace ruzovired
