#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "capture/CaptureCoreError.h"
#include "capture/permissions/AudioProcessActivitySource.h"
#include "capture/pulse/PulseConnection.h"
#include "support/SystemLog.h"

namespace ruzovired {

// Reads the sound server's running client streams: playback streams for output, record streams on
// real sources for input. The input answer is kept between reads while the server reports no change
// of any record stream on a connection that still stands, so a caller asking every few seconds while
// nothing changes asks the server nothing. Every failure shrinks the plain answers and empties the
// optional read; only the instance's first one is logged. Reads block for at most the connection's
// reply limit; any thread.
class PulseProcessActivity final : public AudioProcessActivitySource {
  public:
    explicit PulseProcessActivity(std::optional<std::string> serverAddress = std::nullopt);

    std::set<std::string> activeOutputBundleIDs() override;
    std::set<std::string> activeInputBundleIDs() override;
    std::optional<std::set<std::string>> readActiveInputBundleIDs() override;

  private:
    // An input answer and the count of record-stream changes the server had reported before it was read.
    struct KeptInputs {
        std::set<std::string> ids;
        std::uint64_t changesBefore = 0;
    };

    std::optional<std::set<std::string>> keptInputs();
    void watchRecordStreams();
    bool connectionStands();
    std::optional<std::set<std::string>> readInputs();
    void logFailureOnce(std::string_view read, const CaptureCoreError& error);

    // Counted on the connection's loop thread; declared before the connection, which ends that thread.
    std::atomic<std::uint64_t> recordStreamChanges_{0};
    PulseConnection connection_;
    SystemLog log_{"process-activity"};
    std::mutex lock_;
    bool loggedFailure_ = false;
    bool watching_ = false;
    std::optional<KeptInputs> kept_;
};

}  // namespace ruzovired
