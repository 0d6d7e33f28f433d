#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "upload/ChannelUpload.h"
#include "upload/UploadLadder.h"

namespace ruzovired {

// One failed step of a channel's upload, as the uploader hands it to the retry ladder: its kind,
// the reason kept as the upload's last error (never a signed URL), the channel record to store in
// place of the old one, the server's refusal code and the wait the server asked for. `what()` is
// the reason. A plain value, safe to copy between threads.
class UploadFailure : public std::runtime_error {
  public:
    UploadFailure(UploadLadder::Failure classification, std::string reason,
                  std::optional<ChannelUpload> channelState = std::nullopt,
                  std::optional<std::string> serverCode = std::nullopt,
                  std::optional<double> serverDelay = std::nullopt);

    UploadLadder::Failure classification() const { return classification_; }
    const std::string& reason() const { return reason_; }
    const std::optional<ChannelUpload>& channelState() const { return channelState_; }
    const std::optional<std::string>& serverCode() const { return serverCode_; }
    std::optional<double> serverDelay() const { return serverDelay_; }

    // The same failure carrying this channel record.
    UploadFailure carrying(ChannelUpload channelState) const;

    friend bool operator==(const UploadFailure& a, const UploadFailure& b) {
        return a.classification_ == b.classification_ && a.reason_ == b.reason_ &&
               a.channelState_ == b.channelState_ && a.serverCode_ == b.serverCode_ &&
               a.serverDelay_ == b.serverDelay_;
    }

  private:
    UploadLadder::Failure classification_;
    std::string reason_;
    std::optional<ChannelUpload> channelState_;
    std::optional<std::string> serverCode_;
    std::optional<double> serverDelay_;
};

}  // namespace ruzovired
