#pragma once

#include <optional>
#include <string>

#include "capture/permissions/SoundServerProbe.h"
#include "capture/pulse/PulseConnection.h"

namespace ruzovired {

// Connects (never starting a server) and reports whether that worked; a working connection is kept
// and checked again on the next question.
class PulseSoundServerProbe final : public SoundServerProbe {
  public:
    explicit PulseSoundServerProbe(std::optional<std::string> serverAddress = std::nullopt)
        : connection_("server-probe", std::move(serverAddress)) {}

    bool isReachable() override;

  private:
    PulseConnection connection_;
};

}  // namespace ruzovired
