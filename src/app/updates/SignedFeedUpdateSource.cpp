/*
 * Answers the updater's two requests by joining the feed fetcher, the choice of a candidate and
 * the downloader. Both fetcher and downloader get the same public key.
 */
#include "updates/SignedFeedUpdateSource.h"

#include <exception>

namespace ruzovired {

SignedFeedUpdateSource::SignedFeedUpdateSource(Url feedURL, UpdatePublicKey key, std::string runningBuild,
                                               std::filesystem::path downloadFolder, std::string machine)
    : fetcher_(std::move(feedURL), key),
      downloader_(std::move(downloadFolder), key),
      runningBuild_(std::move(runningBuild)),
      machine_(std::move(machine)) {}

UpdateCheckOutcome SignedFeedUpdateSource::check(std::stop_token stop) {
    // Keeps the promise that `check` does not throw: a standard exception from fetching or
    // choosing becomes a failed outcome with its text.
    try {
        const auto candidate = fetcher_.fetch(std::move(stop)).candidate(machine_, runningBuild_);
        if (!candidate) {
            return {UpdateCheckOutcome::NotFound{}};
        }
        return {UpdateCheckOutcome::Found{*candidate}};
    } catch (const std::exception& error) {
        return {UpdateCheckOutcome::Failed{error.what()}};
    }
}

UpdateArchiveFile SignedFeedUpdateSource::download(const UpdateCandidate& candidate, std::stop_token stop) {
    // Exceptions pass through to the caller here.
    return downloader_.download(candidate, std::move(stop));
}

}  // namespace ruzovired
