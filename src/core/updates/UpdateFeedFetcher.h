#pragma once

#include <cstddef>
#include <stop_token>

#include "support/Url.h"
#include "updates/UpdateFeed.h"
#include "updates/UpdatePublicKey.h"

namespace ruzovired {

// Fetches the update feed and its signature (the same address with ".sig" appended to the path:
// base64 of the Ed25519 signature over the exact feed bytes), checks the signature with the update
// key and only then reads the feed. Blocks the calling thread for the two transfers; holds no state
// between calls, so one fetcher may serve any thread. Throws UpdateFetchError when either document
// does not arrive (or the signed feed is no feed), UpdateVerificationError when the signature does
// not hold, CancellationError when stopped.
class UpdateFeedFetcher {
  public:
    static constexpr std::size_t feedLimit = 1024 * 1024;
    // A signature is 88 characters of base64; room for line ends and nothing much more.
    static constexpr std::size_t signatureLimit = 1024;

    UpdateFeedFetcher(Url feedURL, UpdatePublicKey key) : feedURL_(std::move(feedURL)), key_(key) {}

    UpdateFeed fetch(std::stop_token stop = {}) const;

    // The feed's address with ".sig" appended to its path; query kept, fragment dropped.
    static std::string signatureURL(const Url& feedURL);

  private:
    Url feedURL_;
    UpdatePublicKey key_;
};

}  // namespace ruzovired
