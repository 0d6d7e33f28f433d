// One whole run of the snapshot mode as a user starts it: the built executable writes the catalogue
// into a folder on a memory file system (/dev/shm, else the temporary folder), pinned to two
// processors. Targets: under 60 s of wall time and under 1 GiB of peak resident memory (the child's
// own, as the kernel counts it). Prints the run and the goal lines scripts/bench gathers; exits
// non-zero on a miss or a failed run.
//   bench_snapshot_catalogue [--runs=N]   (default 1; the slowest and largest run counts)

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "FastestRuns.h"

namespace {

constexpr double kSnapshotWallTarget = 60;
constexpr double kSnapshotMemoryTarget = 1024.0 * 1024 * 1024;
constexpr int kSnapshotProcessors = 2;

struct SnapshotBenchRun {
    double seconds = 0;
    double peakBytes = 0;
    int files = 0;
};

std::filesystem::path snapshotBenchFolder() {
    const std::filesystem::path shm = "/dev/shm";
    std::string pattern =
        ((std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path()) /
         "orvik-snapshot-bench-XXXXXX")
            .string();
    return mkdtemp(pattern.data()) != nullptr ? std::filesystem::path(pattern) : std::filesystem::path();
}

// The first two processors this process may run on.
void pinToTwoProcessors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return;
    }
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < kSnapshotProcessors; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            ++taken;
        }
    }
    sched_setaffinity(0, sizeof chosen, &chosen);
}

std::optional<SnapshotBenchRun> snapshotBenchRunOnce(const std::filesystem::path& out) {
    // The child would write out whatever this process still holds in its buffer.
    std::fflush(stdout);
    const auto began = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        pinToTwoProcessors();
        std::freopen("/dev/null", "w", stdout);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl(ORVIK_APP_EXECUTABLE, ORVIK_APP_EXECUTABLE, "--snapshot", out.c_str(), "--halo-appearance",
              "light", "--no-reduce-transparency", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (child < 0) {
        return std::nullopt;
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child) {
        return std::nullopt;
    }
    SnapshotBenchRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    run.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024;  // kibibytes on Linux
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "snapshot_catalogue: the run ended with status %d\n", status);
        return std::nullopt;
    }
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        run.files += entry.path().extension() == ".png" ? 1 : 0;
    }
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(ruzovired::bench::takeNumberFlag(argc, argv, "--runs=", 1, 1));
    const auto folder = snapshotBenchFolder();
    if (folder.empty()) {
        std::fprintf(stderr, "snapshot_catalogue: no folder to write into\n");
        return 2;
    }
    SnapshotBenchRun worst;
    bool failed = false;
    for (int n = 0; n < runs && !failed; ++n) {
        const auto out = folder / ("run-" + std::to_string(n));
        const auto run = snapshotBenchRunOnce(out);
        std::error_code ignored;
        std::filesystem::remove_all(out, ignored);
        if (!run || run->files == 0) {
            failed = true;
            break;
        }
        std::printf("snapshot catalogue: %d files in %.2f s, peak %.0f MiB, on %d processors\n", run->files,
                    run->seconds, run->peakBytes / (1024 * 1024), kSnapshotProcessors);
        worst = {std::max(worst.seconds, run->seconds), std::max(worst.peakBytes, run->peakBytes),
                 run->files};
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (failed) {
        std::printf("goal: snapshot_catalogue - failed - missed\n");
        return 1;
    }
    const bool fast =
        ruzovired::bench::reportGoal("snapshot_catalogue_wall", worst.seconds / kSnapshotWallTarget, 1);
    const bool small =
        ruzovired::bench::reportGoal("snapshot_catalogue_memory", worst.peakBytes / kSnapshotMemoryTarget, 1);
    return fast && small ? 0 : 1;
}
