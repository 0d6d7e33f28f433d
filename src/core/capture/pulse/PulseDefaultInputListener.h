#pragma once

#include <optional>
#include <string>

#include "capture/DefaultInputListening.h"
#include "capture/pulse/PulseConnection.h"
#include "support/OwnedSerialQueue.h"
#include "support/SystemLog.h"

namespace ruzovired {

// Reports a change of the server's default source, only when its name really changed. The handler
// runs on the listener's own queue ("ai.brenvale.ruzovired.mic-default-input").
class PulseDefaultInputListener final : public DefaultInputListening {
  public:
    explicit PulseDefaultInputListener(std::optional<std::string> serverAddress = std::nullopt);
    ~PulseDefaultInputListener() override;
    PulseDefaultInputListener(const PulseDefaultInputListener&) = delete;
    PulseDefaultInputListener& operator=(const PulseDefaultInputListener&) = delete;

    void startListening(std::function<void()> onChange) override;
    void stopListening() override;

  private:
    void serverChangedLocked();
    void defaultSourceReadLocked(const std::string& name);

    SystemLog log_{"mic"};
    OwnedSerialQueue queue_;
    PulseConnection connection_;
    // Under the connection's loop lock.
    std::function<void()> onChange_;
    std::string knownDefault_;
};

}  // namespace ruzovired
