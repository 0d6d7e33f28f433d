#pragma once

namespace ruzovired {

// Asks whether the transcription service can be reached. Blocks the caller for the probe's length.
class ASRReachabilityProbe {
  public:
    struct Answer {
        bool reachable = false;
        double latencySeconds = 0;
    };

    virtual ~ASRReachabilityProbe() = default;
    virtual Answer probe() = 0;
};

}  // namespace ruzovired
