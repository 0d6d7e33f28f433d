#pragma once

// What the benchmarks that record from a real sound server share: a private PulseAudio daemon (the
// one scripts/with-pulseaudio starts for the tests: a null sink "call_out" whose monitor carries the
// call, and a pipe source "mic" fed through a FIFO), a process of its own that plays the bench's
// generated audio into both at real time, and the processor-time and context-switch counters of the
// whole process. Header only: every bench/*.cpp is a program of its own.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AudioBench.h"

extern char** environ;

namespace ruzovired::bench {

// Whether this process runs beside the private daemon: scripts/with-pulseaudio names its FIFO.
inline bool besidePrivateSoundServer() {
    return std::getenv("PULSE_SERVER") != nullptr && std::getenv("ORVIK_TEST_MIC_FIFO") != nullptr;
}

// Runs this program again, with the same arguments, under `wrapper` (scripts/with-pulseaudio), which
// starts the private daemon first. Returns only when that could not be done.
inline void rerunBesidePrivateSoundServer(const char* wrapper, int argc, char** argv) {
    std::vector<char*> arguments{const_cast<char*>(wrapper)};
    std::string self(4096, '\0');
    const auto length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0) {
        return;
    }
    self.resize(static_cast<std::size_t>(length));
    arguments.push_back(self.data());
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(argv[i]);
    }
    arguments.push_back(nullptr);
    ::execv(wrapper, arguments.data());
    std::fprintf(stderr, "could not run %s: errno %d\n", wrapper, errno);
}

// Processor seconds every thread of this process has used so far, ended threads included.
inline double processCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Context switches of every thread of this process so far, voluntary and not.
inline long processContextSwitches() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

// One thread's processor time and voluntary context switches (its wake-ups) so far.
struct ThreadTimes {
    int id = 0;
    std::string name;
    double cpuSeconds = 0;
    long voluntarySwitches = 0;
};

// Every thread of this process, from /proc.
inline std::vector<ThreadTimes> threadTimes() {
    std::vector<ThreadTimes> threads;
    const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        ThreadTimes thread;
        thread.id = std::atoi(task.path().filename().c_str());
        std::ifstream(task.path() / "comm") >> thread.name;
        std::string stat;
        std::getline(std::ifstream(task.path() / "stat"), stat);
        // After the name in parentheses: state, then fields 4 to 13, then utime and stime.
        std::istringstream fields(stat.substr(std::min(stat.size(), stat.rfind(')') + 2)));
        std::string field;
        for (int index = 3; index <= 13 && fields >> field; ++index) {
        }
        long user = 0;
        long system = 0;
        fields >> user >> system;
        thread.cpuSeconds = static_cast<double>(user + system) / tick;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                thread.voluntarySwitches = std::atol(line.c_str() + line.find(':') + 1);
            }
        }
        threads.push_back(std::move(thread));
    }
    return threads;
}

// Plays the two channels' pools into the private daemon at real time from a child process, so that
// neither the playing nor its wake-ups count against this process: the microphone's as 16-bit
// samples into the pipe source's FIFO, the call's as float samples through `pacat` into "call_out".
// Both go in 100 ms blocks on the monotonic clock; a block the server is not ready for is dropped,
// never queued. The child ends with this object, or with this process.
class ToneFeeder {
  public:
    // Fork before any thread exists: the child only computes, writes and sleeps.
    explicit ToneFeeder(std::string fifo) : child_(::fork()) {
        if (child_ == 0) {
            feed(fifo);
        }
    }
    ~ToneFeeder() {
        if (child_ > 0) {
            ::kill(child_, SIGTERM);
            ::waitpid(child_, nullptr, 0);
        }
    }
    ToneFeeder(const ToneFeeder&) = delete;
    ToneFeeder& operator=(const ToneFeeder&) = delete;

    bool running() const { return child_ > 0; }

  private:
    [[noreturn]] static void feed(const std::string& fifo) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::signal(SIGPIPE, SIG_IGN);
        const int player = startPlayer();
        int mic = -1;
        std::vector<std::int16_t> micBlock(kChunkFrames);
        timespec next{};
        ::clock_gettime(CLOCK_MONOTONIC, &next);
        for (std::size_t index = 0;; ++index) {
            const float* me = chunkSamples(pools().me, index);
            std::transform(me, me + kChunkFrames, micBlock.begin(), [](float sample) {
                return static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0F, 1.0F) * 32767));
            });
            if (mic < 0) {
                mic = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            }
            if (mic >= 0 && ::write(mic, micBlock.data(), micBlock.size() * 2) < 0 && errno != EAGAIN) {
                ::close(mic);
                mic = -1;
            }
            if (player >= 0) {
                [[maybe_unused]] const auto written =
                    ::write(player, chunkSamples(pools().them, index), kChunkFrames * sizeof(float));
            }
            next.tv_nsec += 100'000'000;
            if (next.tv_nsec >= 1'000'000'000) {
                next.tv_nsec -= 1'000'000'000;
                ++next.tv_sec;
            }
            ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        }
    }

    // `pacat` playing raw float mono into "call_out"; the write end of its input, or -1.
    static int startPlayer() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return -1;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
        const char* arguments[] = {
            "pacat",        "--playback",   "--device=call_out",        "--raw", "--format=float32le",
            "--rate=48000", "--channels=1", "--client-name=bench-call", nullptr};
        pid_t pid = 0;
        const int spawned =
            posix_spawnp(&pid, "pacat", &actions, nullptr, const_cast<char**>(arguments), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[0]);
        if (spawned != 0) {
            ::close(fds[1]);
            return -1;
        }
        ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
        return fds[1];
    }

    pid_t child_;
};

}  // namespace ruzovired::bench
