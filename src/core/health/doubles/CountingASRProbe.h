#pragma once

#include <mutex>

#include "health/ASRReachabilityProbe.h"

namespace ruzovired {

// Scripted probe: answers with its settable values and counts its calls.
class CountingASRProbe final : public ASRReachabilityProbe {
  public:
    Answer probe() override;

    void setReachable(bool reachable);
    void setLatencySeconds(double latencySeconds);
    int probeCount() const;

  private:
    mutable std::mutex mutex_;
    bool reachable_ = true;
    double latencySeconds_ = 0.1;
    int probeCount_ = 0;
};

}  // namespace ruzovired
