#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

#include "support/Sleeper.h"
#include "upload/HandoffReport.h"
#include "upload/InFlightTransfer.h"

namespace ruzovired {

// The quit hand-off: cancels the foreground PUTs and re-issues those whose signed URL is still young
// on the upload agent, one at a time on a thread of its own, giving up waiting after the budget. A
// value of injected functions; run() never throws and returns no later than the budget after the
// re-issuing started. The re-issue thread may outlive run(): it is asked to stop at the deadline
// and owns what it uses.
struct TerminationHandoff {
    using Now = std::function<std::chrono::system_clock::time_point()>;

    std::function<std::vector<InFlightTransfer>()> cancelForeground;
    // Re-issues one transfer; a stop request means the budget has run out.
    std::function<void(const InFlightTransfer&, std::stop_token)> reissue;
    Now now = [] { return std::chrono::system_clock::now(); };
    double signedUrlLifetime = 7'200;
    double budget = 2;
    // Waits out the budget.
    std::shared_ptr<Sleeper> sleeper;

    HandoffReport run() const;
};

}  // namespace ruzovired
