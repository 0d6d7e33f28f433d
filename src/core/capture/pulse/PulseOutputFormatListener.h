#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "capture/OutputFormatListening.h"
#include "capture/pulse/PulseConnection.h"
#include "support/OwnedSerialQueue.h"
#include "support/SystemLog.h"

namespace ruzovired {

// Watches the default output's rate and channels and reports a change on its own queue
// ("ai.brenvale.ruzovired.output-format-listener"). The capture stream's own format is fixed by the
// request, so only the signature reads it.
class PulseOutputFormatListener final : public OutputFormatListening {
  public:
    // The index of the capture's record stream, when one is connected.
    using AggregateDevice = std::function<std::optional<std::uint32_t>()>;

    explicit PulseOutputFormatListener(AggregateDevice aggregateDevice,
                                       std::optional<std::string> serverAddress = std::nullopt);
    ~PulseOutputFormatListener() override;
    PulseOutputFormatListener(const PulseOutputFormatListener&) = delete;
    PulseOutputFormatListener& operator=(const PulseOutputFormatListener&) = delete;

    void startListening(std::function<void()> onChange) override;
    void retarget() override;
    void stopListening() override;
    OutputFormatSignature signature() override;

  private:
    struct WatchedSink {
        std::uint32_t index;
        std::uint32_t sampleRate;
        std::uint32_t channelCount;
    };

    void stopLocked();
    void sinkEventLocked(std::uint32_t type, std::uint32_t index);
    void sinkSpecReadLocked(std::uint32_t index, std::uint32_t sampleRate, std::uint32_t channelCount);

    const AggregateDevice aggregateDevice_;
    SystemLog log_{"output-format-listener"};
    std::mutex lock_;  // serialises start, retarget and stop
    std::function<void()> onChange_;
    OwnedSerialQueue queue_;
    PulseConnection connection_;
    // Under the connection's loop lock.
    std::function<void()> handler_;
    std::optional<WatchedSink> watched_;
};

}  // namespace ruzovired
