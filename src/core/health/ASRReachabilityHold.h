#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "support/Clocks.h"

namespace ruzovired {

class ASRReachabilityProbe;

// Holds a successful transcription probe for a minute, so one failed probe does not at once count
// as the service being unreachable.
class ASRReachabilityHold {
  public:
    static constexpr double holdSeconds = 60;
    static constexpr double slowProbeSeconds = 2;

    struct Result {
        bool inHold = false;
        bool slow = false;
        bool reachable = false;

        bool operator==(const Result&) const = default;
    };

    ASRReachabilityHold(std::shared_ptr<ASRReachabilityProbe> probe,
                        std::shared_ptr<const HealthClock> clock);

    // Probes (outside the lock, blocking for the probe's length) and answers.
    Result refresh();

  private:
    const std::shared_ptr<ASRReachabilityProbe> probe_;
    const std::shared_ptr<const HealthClock> clock_;
    std::mutex mutex_;
    std::optional<double> lastSuccessAt_;
};

}  // namespace ruzovired
