#pragma once

#include <functional>
#include <map>
#include <utility>

namespace ruzovired::testing {

// A clock and a delayed-job queue that move only when the test advances them: jobs run in the order
// of their due time (then of scheduling), each with the clock set to its due time.
class ManualHaloClock {
  public:
    explicit ManualHaloClock(double start = 0) : now_(start) {}

    double now() const { return now_; }
    void after(double seconds, std::function<void()> job) {
        jobs_.emplace(std::pair(now_ + (seconds > 0 ? seconds : 0), next_++), std::move(job));
    }
    // Runs every job due up to `time`, then sets the clock to it.
    void advanceTo(double time) {
        while (!jobs_.empty() && jobs_.begin()->first.first <= time) {
            auto node = jobs_.extract(jobs_.begin());
            now_ = node.key().first;
            node.mapped()();
        }
        now_ = time;
    }
    bool hasJobs() const { return !jobs_.empty(); }

  private:
    double now_ = 0;
    long next_ = 0;
    std::map<std::pair<double, long>, std::function<void()>> jobs_;
};

}  // namespace ruzovired::testing
