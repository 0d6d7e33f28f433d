#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "capture/CaptureCoreError.h"
#include "capture/permissions/AudioProcessActivitySource.h"
#include "capture/pulse/PulseConnection.h"
#include "support/SystemLog.h"

namespace ruzovired {

// Reads the sound server's running client streams: playback streams for output, record streams on
// real sources for input. Every failure shrinks the plain answers and empties the optional read;
// only the instance's first one is logged. Reads block for at most the connection's reply limit.
class PulseProcessActivity final : public AudioProcessActivitySource {
  public:
    explicit PulseProcessActivity(std::optional<std::string> serverAddress = std::nullopt);

    std::set<std::string> activeOutputBundleIDs() override;
    std::set<std::string> activeInputBundleIDs() override;
    std::optional<std::set<std::string>> readActiveInputBundleIDs() override;

  private:
    void logFailureOnce(std::string_view read, const CaptureCoreError& error);

    PulseConnection connection_;
    SystemLog log_{"process-activity"};
    std::mutex lock_;
    bool loggedFailure_ = false;
};

}  // namespace ruzovired
