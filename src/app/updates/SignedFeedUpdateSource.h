#pragma once

#include <filesystem>
#include <string>

#include "updates/UpdateDownloader.h"
#include "updates/UpdateFeedFetcher.h"
#include "updates/UpdateSource.h"

namespace ruzovired {

// The update source of a release: the signed feed (verified before it is read), the newest build
// for this machine above the running one, and its archive verified into the updates cache folder.
// Holds no state between calls.
class SignedFeedUpdateSource final : public UpdateSource {
  public:
    SignedFeedUpdateSource(Url feedURL, UpdatePublicKey key, std::string runningBuild,
                           std::filesystem::path downloadFolder,
                           std::string machine = UpdateFeed::runningMachine());

    UpdateCheckOutcome check(std::stop_token stop) override;
    UpdateArchiveFile download(const UpdateCandidate& candidate, std::stop_token stop) override;

  private:
    UpdateFeedFetcher fetcher_;
    UpdateDownloader downloader_;
    std::string runningBuild_;
    std::string machine_;
};

}  // namespace ruzovired
