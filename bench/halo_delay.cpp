// The Halo's delay scheduler on an idle event loop: 200 firings of a 50 ms delay, one after another.
// None may run before its deadline, and 99 % must run at most 20 ms after it. Prints the lateness
// percentiles; exits non-zero on a miss. One run of 200 firings: each firing is a sample of its own.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include <QtCore/QCoreApplication>

#include "FastestRuns.h"

#include "halo/timing/DispatchHaloDelayScheduler.h"

namespace {

constexpr int kHaloDelayFirings = 200;
constexpr double kHaloDelaySeconds = 0.05;
constexpr double kAllowedLateSeconds = 0.020;

using HaloBenchClock = std::chrono::steady_clock;

struct HaloDelayRun {
    ruzovired::DispatchHaloDelayScheduler scheduler;
    std::vector<double> lateness;
    HaloBenchClock::time_point scheduledAt;

    void next() {
        scheduledAt = HaloBenchClock::now();
        scheduler.schedule(kHaloDelaySeconds, [this] {
            const std::chrono::duration<double> waited = HaloBenchClock::now() - scheduledAt;
            lateness.push_back(waited.count() - kHaloDelaySeconds);
            if (static_cast<int>(lateness.size()) == kHaloDelayFirings) {
                QCoreApplication::quit();
            } else {
                next();
            }
        });
    }
};

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size()))) - 1;
    return values[std::min(index, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    HaloDelayRun run;
    run.next();
    QCoreApplication::exec();

    const double earliest = *std::min_element(run.lateness.begin(), run.lateness.end());
    const double p50 = percentile(run.lateness, 0.50);
    const double p99 = percentile(run.lateness, 0.99);
    const double worst = *std::max_element(run.lateness.begin(), run.lateness.end());
    std::printf(
        "halo delay: %d firings of %.0f ms; lateness min %.3f ms, median %.3f ms, p99 %.3f ms, max %.3f ms\n",
        kHaloDelayFirings, kHaloDelaySeconds * 1000, earliest * 1000, p50 * 1000, p99 * 1000, worst * 1000);
    // Goals in milliseconds of lateness: none early, the 99th percentile within its bound.
    const bool onTime = ruzovired::bench::reportGoal("halo_delay_earliest_ms", earliest * 1000, 0,
                                                     ruzovired::bench::Bound::atLeast);
    const bool prompt =
        ruzovired::bench::reportGoal("halo_delay_p99_ms", p99 * 1000, kAllowedLateSeconds * 1000);
    return onTime && prompt ? 0 : 1;
}
