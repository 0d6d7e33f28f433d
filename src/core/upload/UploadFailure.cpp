/*
 * Builds a failure from its parts and derives copies with another channel record, leaving the
 * original unchanged.
 */
#include "upload/UploadFailure.h"

#include <utility>

namespace ruzovired {

// The base class is initialised first, so it copies the reason for what() before reason_ takes the
// string over.
UploadFailure::UploadFailure(UploadLadder::Failure classification, std::string reason,
                             std::optional<ChannelUpload> channelState, std::optional<std::string> serverCode,
                             std::optional<double> serverDelay)
    : std::runtime_error(reason),
      classification_(classification),
      reason_(std::move(reason)),
      channelState_(std::move(channelState)),
      serverCode_(std::move(serverCode)),
      serverDelay_(serverDelay) {}

UploadFailure UploadFailure::carrying(ChannelUpload channelState) const {
    UploadFailure copy = *this;
    copy.channelState_ = std::move(channelState);
    return copy;
}

}  // namespace ruzovired
