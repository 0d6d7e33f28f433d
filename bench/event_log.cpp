// The event log's two speed targets: recording costs the caller at most three times what formatting
// the line alone costs, and draining queued lines takes at most 1.5 times what writing the same
// lines by direct open, append and close takes. Prints both ratios; exits non-zero on a miss.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "FastestRuns.h"
#include "diagnostics/LogEvent.h"
#include "diagnostics/RotatingFileLog.h"

namespace {

using ruzovired::HealthReason;
using ruzovired::LogEvent;
using ruzovired::RotatingFileLog;
namespace fs = std::filesystem;

constexpr int kDrainLines = 10'000;
constexpr int kFlushEvery = 1'000;
constexpr std::int64_t kNoRoll = std::int64_t{1} << 40;

const LogEvent& sampleEvent() {
    static const LogEvent event =
        LogEvent::healthChanged(LogEvent::HealthStateName::recording, LogEvent::HealthStateName::problem,
                                {HealthReason::micChannelSilent, HealthReason::diskLow});
    return event;
}

fs::path& scratch() {
    static fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "orvik-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(2);
        }
        return fs::path(pattern);
    }();
    return folder;
}

fs::path freshFolder(const std::string& name) {
    const fs::path folder = scratch() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

void formatLine(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(sampleEvent().line(std::chrono::system_clock::now()));
    }
}

void recordEvent(benchmark::State& state) {
    RotatingFileLog log(freshFolder("record"), kNoRoll);
    int sinceFlush = 0;
    for (auto _ : state) {
        log.record(sampleEvent());
        if (++sinceFlush == kFlushEvery) {
            // Keeps the backlog and the file small; not part of the caller's cost.
            state.PauseTiming();
            log.flush();
            ::truncate(log.liveFileURL().c_str(), 0);
            sinceFlush = 0;
            state.ResumeTiming();
        }
    }
    log.flush();
}

// The fastest single pass of each side of the drain comparison: one pass is long enough to time on
// its own, and the least disturbed passes are compared so a busy machine does not decide the ratio.
double bestDrain = std::numeric_limits<double>::infinity();
double bestDirect = std::numeric_limits<double>::infinity();

class PassTimer {
  public:
    explicit PassTimer(double& best) : best_(best), start_(std::chrono::steady_clock::now()) {}
    ~PassTimer() {
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start_;
        best_ = std::min(best_, took.count());
    }
    PassTimer(const PassTimer&) = delete;
    PassTimer& operator=(const PassTimer&) = delete;

  private:
    double& best_;
    std::chrono::steady_clock::time_point start_;
};

// Times the queue's own work: the lines are queued behind a write stuck on a pipe, then the pipe is
// moved aside and opened for reading, which releases the queue. One log serves every pass, so its
// worker is a settled thread like the one that writes directly.
void drainQueuedLines(benchmark::State& state) {
    const fs::path folder = freshFolder("drain");
    const fs::path stall = folder / "stall";
    RotatingFileLog log(folder, kNoRoll);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(log.liveFileURL());
        fs::remove(stall);
        ::mkfifo(log.liveFileURL().c_str(), 0600);
        log.record("stall", std::chrono::milliseconds(10));  // gives up: the queue is stuck on the pipe
        for (int i = 0; i < kDrainLines; ++i) {
            log.record(sampleEvent());
        }
        fs::rename(log.liveFileURL(), stall);
        state.ResumeTiming();
        int reader = -1;
        {
            PassTimer timer(bestDrain);
            reader = ::open(stall.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            log.flush();
        }
        state.PauseTiming();
        ::close(reader);
        state.ResumeTiming();
    }
}

void writeDirectly(benchmark::State& state) {
    std::vector<std::string> lines;
    for (int i = 0; i < kDrainLines; ++i) {
        lines.push_back(sampleEvent().line(std::chrono::system_clock::now()) + "\n");
    }
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path file = freshFolder("direct") / "ruzovired.log";
        state.ResumeTiming();
        PassTimer timer(bestDirect);
        for (const auto& line : lines) {
            const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
            if (fd >= 0) {
                benchmark::DoNotOptimize(::write(fd, line.data(), line.size()));
                ::close(fd);
            }
        }
    }
}

bool checkRatio(const char* goal, double numerator, double denominator, double limit) {
    return ruzovired::bench::reportGoal(goal, numerator / denominator, limit);
}

}  // namespace

int main(int argc, char** argv) {
    // The sides take turns, so a disturbance hits both alike; the fastest run of each is compared.
    constexpr int kRounds = 5;
    for (int round = 0; round < kRounds; ++round) {
        for (auto* run :
             {benchmark::RegisterBenchmark("formatLine", formatLine),
              benchmark::RegisterBenchmark("recordEvent", recordEvent),
              benchmark::RegisterBenchmark("drainQueuedLines", drainQueuedLines)
                  ->Unit(benchmark::kMillisecond),
              benchmark::RegisterBenchmark("writeDirectly", writeDirectly)->Unit(benchmark::kMillisecond)}) {
            run->UseRealTime();
        }
    }
    benchmark::Initialize(&argc, argv);
    ruzovired::bench::FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    fs::remove_all(scratch());

    const auto& best = reporter.best;
    if (!best.contains("formatLine") || !best.contains("recordEvent") || !best.contains("drainQueuedLines") ||
        !best.contains("writeDirectly")) {
        std::fprintf(stderr, "event_log: a run is missing (filtered out?); no targets checked\n");
        return 2;
    }
    bool met = checkRatio("event_log_record", best.at("recordEvent").real, best.at("formatLine").real, 3.0);
    met = checkRatio("event_log_drain", bestDrain, bestDirect, 1.5) && met;
    return met ? 0 : 1;
}
