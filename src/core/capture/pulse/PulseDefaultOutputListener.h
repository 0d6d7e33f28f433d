#pragma once

#include <functional>
#include <optional>
#include <string>

#include "capture/DefaultOutputListening.h"
#include "capture/pulse/PulseConnection.h"
#include "support/OwnedSerialQueue.h"

namespace ruzovired {

// Reports every server change (the default output among them) on its own queue
// ("ai.brenvale.ruzovired.default-output-listener"); the watcher reads the device itself.
class PulseDefaultOutputListener final : public DefaultOutputListening {
  public:
    explicit PulseDefaultOutputListener(std::optional<std::string> serverAddress = std::nullopt);
    ~PulseDefaultOutputListener() override;
    PulseDefaultOutputListener(const PulseDefaultOutputListener&) = delete;
    PulseDefaultOutputListener& operator=(const PulseDefaultOutputListener&) = delete;

    // Throws CaptureCoreError when the server cannot be reached or refuses the subscription.
    void startListening(std::function<void()> onChange) override;
    void stopListening() override;

  private:
    OwnedSerialQueue queue_;
    PulseConnection connection_;
    std::function<void()> onChange_;  // under the connection's loop lock
};

}  // namespace ruzovired
