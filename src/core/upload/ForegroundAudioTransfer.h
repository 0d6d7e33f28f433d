#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "support/SystemLog.h"
#include "upload/AudioTransferring.h"
#include "upload/CurlPutRunner.h"
#include "upload/InFlightTransfer.h"
#include "upload/TransferWaiters.h"

namespace ruzovired {

// The transport of new PUTs while the application runs: each one streamed from a descriptor opened
// when its task is created, on the runner's worker thread, and awaited as one result. Keeps the
// record of every PUT until its completion so the quit hand-off can pass them on. Thread-safe; the
// record lock and the waiters' lock are never held together; the runner's lock may be held around the
// record lock (at the hand-off), never the reverse.
class ForegroundAudioTransfer final : public AudioTransferring {
  public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    explicit ForegroundAudioTransfer(CurlPutRunner::Options options, WallClock now = {});

    AudioTransferResult put(const std::filesystem::path& fileURL, const std::string& to,
                            const std::string& contentType, const std::string& itemKey) override;
    std::map<std::string, std::int64_t> inFlight() override;
    void cancel(const std::string& itemKey) override;

    // Whether any PUT has a record: true from its task's creation until its completion is delivered.
    bool hasInFlightTransfers() const;
    // Cancels every live PUT for the hand-off and returns their records in start order; their
    // results carry handedOff.
    std::vector<InFlightTransfer> cancelAll();

  private:
    void completed(const std::string& itemKey, const AudioTransferResult& result);

    WallClock now_;
    SystemLog log_{"upload"};
    TransferWaiters waiters_;
    mutable std::mutex requestMutex_;
    std::map<std::string, InFlightTransfer> requests_;
    // Last: its destructor completes what is left, which needs everything above.
    CurlPutRunner runner_;
};

}  // namespace ruzovired
