#pragma once

// Runs benchmarks a few times each, interleaved, and keeps the fastest run of each, for programs that
// compare their own code against a bare reference; prints each goal's verdict in the one form
// scripts/bench gathers. Header only: every bench/*.cpp is a program of its own.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ruzovired::bench {

// The fastest of a benchmark's runs, per iteration, in seconds.
struct FastestTimes {
    double cpu;
    double real;
};

// Keeps the fastest run of each benchmark, by processor time and by wall time, while printing as
// usual. A run that failed is not timed.
class FastestReporter final : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.error_occurred) {
                continue;
            }
            const auto iterations = static_cast<double>(run.iterations);
            const FastestTimes times{run.cpu_accumulated_time / iterations,
                                     run.real_accumulated_time / iterations};
            const std::string name = run.run_name.function_name;
            const auto found = best.find(name);
            best[name] = found == best.end() ? times
                                             : FastestTimes{std::min(found->second.cpu, times.cpu),
                                                            std::min(found->second.real, times.real)};
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, FastestTimes> best;
};

struct NamedBody {
    const char* name;
    std::function<void(benchmark::State&)> body;
};

// At least this many runs of each side: one run alone is at the mercy of whatever else the machine
// does at that moment.
inline constexpr int kMinimumRepetitions = 3;

enum class CpuClock {
    thread,   // the benchmark's own thread
    process,  // every thread of the process: for work that runs on threads of its own
};

// Runs each body `repetitions` times (at least kMinimumRepetitions) as runs of one iteration, the
// bodies taking turns so that a disturbance hits both sides alike, and gives the fastest times by
// name; a benchmark that did not run, or only failed, is missing. Google Benchmark's own flags still
// apply.
inline std::map<std::string, FastestTimes> runFastest(int& argc, char** argv,
                                                      std::initializer_list<NamedBody> runs, int repetitions,
                                                      CpuClock clock = CpuClock::thread) {
    for (int round = 0; round < std::max(repetitions, kMinimumRepetitions); ++round) {
        for (const auto& [name, body] : runs) {
            auto* registered =
                benchmark::RegisterBenchmark(name, body)->Iterations(1)->Unit(benchmark::kMillisecond);
            if (clock == CpuClock::process) {
                registered->MeasureProcessCPUTime();
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return std::move(reporter.best);
}

// Takes every "<prefix><number>" argument (e.g. "--seconds=") out of the arguments and gives the last
// number, at least `least`; `fallback` when there is none.
inline double takeNumberFlag(int& argc, char** argv, std::string_view prefix, double fallback, double least) {
    double value = fallback;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.substr(0, prefix.size()) == prefix) {
            value = std::max(least, std::atof(argv[i] + prefix.size()));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return value;
}

enum class Bound {
    atMost,   // the goal is met by a ratio at most the target
    atLeast,  // the goal is met by a ratio at least the target
};

// Prints one goal's verdict as the line scripts/bench gathers ("goal: <name> <ratio> <= <target>
// met|missed") and tells whether it was met.
inline bool reportGoal(std::string_view name, double ratio, double target, Bound bound = Bound::atMost) {
    const bool met = bound == Bound::atMost ? ratio <= target : ratio >= target;
    std::printf("goal: %.*s %.3f %s %.2f %s\n", static_cast<int>(name.size()), name.data(), ratio,
                bound == Bound::atMost ? "<=" : ">=", target, met ? "met" : "missed");
    std::fflush(stdout);
    return met;
}

}  // namespace ruzovired::bench
