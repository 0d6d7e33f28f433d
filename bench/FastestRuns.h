#pragma once

// Runs benchmarks a few times each and keeps the fastest run of each, for programs that compare
// their own code against a bare reference. Header only: every bench/*.cpp is a program of its own.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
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

// Runs each body as `repetitions` runs of one iteration (Google Benchmark's own flags still apply)
// and gives the fastest times by name; a benchmark that did not run, or only failed, is missing.
inline std::map<std::string, FastestTimes> runFastest(int& argc, char** argv,
                                                      std::initializer_list<NamedBody> runs,
                                                      int repetitions) {
    for (const auto& [name, body] : runs) {
        benchmark::RegisterBenchmark(name, body)
            ->Iterations(1)
            ->Repetitions(repetitions)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return std::move(reporter.best);
}

}  // namespace ruzovired::bench
