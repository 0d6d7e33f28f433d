#pragma once

// The private PulseAudio daemon that scripts/with-pulseaudio starts: the null sink "call_out", the
// pipe source "mic" fed from a FIFO, helpers to run the server's tools and wait for their streams,
// and a writer that feeds the FIFO at real-time pace.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "capture/encoding/AudioChunk.h"
#include "common/Patience.h"

extern char** environ;

namespace ruzovired::testing {

// The daemon's coordinates, or nothing outside the wrapper script.
struct PulseTestServer {
    std::filesystem::path runtime;
    std::filesystem::path fifo;

    static std::optional<PulseTestServer> fromEnvironment() {
        const char* server = std::getenv("PULSE_SERVER");
        const char* fifo = std::getenv("ORVIK_TEST_MIC_FIFO");
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (server == nullptr || fifo == nullptr || runtime == nullptr) {
            return std::nullopt;
        }
        return PulseTestServer{runtime, fifo};
    }
};

#define ORVIK_REQUIRE_PULSE_SERVER(server)                                                             \
    auto server##Found = ::ruzovired::testing::PulseTestServer::fromEnvironment();                     \
    if (!server##Found) {                                                                              \
        GTEST_SKIP() << "no test sound server: run through scripts/with-pulseaudio (PULSE_SERVER and " \
                        "ORVIK_TEST_MIC_FIFO unset)";                                                  \
    }                                                                                                  \
    [[maybe_unused]] const ::ruzovired::testing::PulseTestServer& server = *server##Found

// Tests that change the shared daemon (defaults, modules) hold this lock, so test processes that
// ctest runs side by side never see each other's changes.
class PulseServerLock {
  public:
    explicit PulseServerLock(const PulseTestServer& server)
        : fd_(::open((server.runtime / "orvik-capture-tests.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC,
                     0600)) {
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) {
            throw std::runtime_error("cannot lock the test sound server");
        }
    }
    ~PulseServerLock() { ::close(fd_); }
    PulseServerLock(const PulseServerLock&) = delete;
    PulseServerLock& operator=(const PulseServerLock&) = delete;

  private:
    int fd_;
};

// A program started without a shell; stopped by its pid when the object goes.
class ChildProcess {
  public:
    ChildProcess(std::vector<std::string> argv,
                 const std::map<std::string, std::string>& extraEnvironment = {},
                 bool captureOutput = false) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text(*entry);
            if (extraEnvironment.count(text.substr(0, text.find('='))) == 0) {
                environment.push_back(text);
            }
        }
        for (const auto& [key, value] : extraEnvironment) {
            environment.push_back(key + "=" + value);
        }
        std::vector<char*> args;
        for (auto& arg : argv) {
            args.push_back(arg.data());
        }
        args.push_back(nullptr);
        std::vector<char*> env;
        for (auto& entry : environment) {
            env.push_back(entry.data());
        }
        env.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int pipeFds[2] = {-1, -1};
        if (captureOutput) {
            if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
                throw std::runtime_error("pipe failed");
            }
            posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        }
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), env.data());
        posix_spawn_file_actions_destroy(&actions);
        if (captureOutput) {
            ::close(pipeFds[1]);
            output_ = pipeFds[0];
        }
        if (spawned != 0) {
            pid_ = -1;
            throw std::runtime_error("cannot start " + argv[0]);
        }
    }
    ~ChildProcess() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGTERM);
            wait();
        }
        if (output_ >= 0) {
            ::close(output_);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Reads the standard output to its end.
    std::string readAll() {
        std::string text;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(output_, buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }
    int wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    int output_ = -1;
    bool exited_ = false;
};

// Polls the server until `done` holds (CTest's timeout ends a wait that never gets there): other programs
// register their streams on their own time. True when `done` held.
template <class Done>
bool pollUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + ruzovired::testing::kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Runs a tool to its end and returns what it printed; throws when it fails.
inline std::string run(std::vector<std::string> argv) {
    const std::string name = argv[0];
    ChildProcess child(std::move(argv), {}, true);
    std::string output = child.readAll();
    if (child.wait() != 0) {
        throw std::runtime_error(name + " failed");
    }
    return output;
}

inline std::vector<std::vector<std::string>> tabRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string field;
        while (std::getline(cells, field, '\t')) {
            fields.push_back(field);
        }
        if (!fields.empty()) {
            rows.push_back(fields);
        }
    }
    return rows;
}

// A mono WAV of a sine, made with sox.
inline std::filesystem::path toneFile(const std::filesystem::path& folder, double hz, double seconds) {
    const auto path = folder / ("tone-" + std::to_string(static_cast<int>(hz)) + ".wav");
    run({"sox", "-n", "-r", "48000", "-c", "1", "-b", "16", path.string(), "synth", std::to_string(seconds),
         "sine", std::to_string(hz), "vol", "0.5"});
    return path;
}

// Writes 100 ms blocks of a tone (or silence, at 0 Hz) as s16le 48 kHz mono into the FIFO, at
// real-time pace on the steady clock; or, counting, blocks of the given length whose samples count
// up by one a frame (wrapping at 16 bits), so that a gap, a repeat or a swap shows in what is heard.
// A FIFO that goes away (its source unloaded) is opened again once it is back.
class FifoWriter {
  public:
    struct Counting {
        std::chrono::microseconds block;
    };

    FifoWriter(std::filesystem::path fifo, double hz) : fifo_(std::move(fifo)), hz_(hz) { begin(); }
    FifoWriter(std::filesystem::path fifo, Counting counting)
        : fifo_(std::move(fifo)), hz_(0), block_(counting.block), counting_(true) {
        begin();
    }
    ~FifoWriter() {
        thread_.request_stop();
        thread_.join();
    }
    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;

    void setTone(double hz) { hz_.store(hz); }

  private:
    static constexpr int kRate = 48000;

    void begin() {
        ::signal(SIGPIPE, SIG_IGN);
        thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    }
    std::int16_t sampleAt(std::uint64_t frame, double hz) const {
        if (counting_) {
            return static_cast<std::int16_t>(static_cast<std::uint16_t>(frame));
        }
        const double value =
            hz > 0 ? 0.5 * std::sin(2 * M_PI * hz * static_cast<double>(frame) / kRate) : 0.0;
        return static_cast<std::int16_t>(std::lround(value * 32767));
    }

    void run(std::stop_token stop) {
        int fd = -1;
        std::uint64_t frame = 0;
        std::vector<std::int16_t> block(static_cast<std::size_t>(kRate * block_.count() / 1'000'000));
        auto next = std::chrono::steady_clock::now();
        while (!stop.stop_requested()) {
            const double hz = hz_.load();
            for (auto& sample : block) {
                sample = sampleAt(frame++, hz);
            }
            if (fd < 0) {
                fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            }
            if (fd >= 0 && ::write(fd, block.data(), block.size() * 2) < 0 && errno != EAGAIN) {
                ::close(fd);
                fd = -1;
            }
            next += block_;
            std::this_thread::sleep_until(next);
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }

    std::filesystem::path fifo_;
    std::atomic<double> hz_;
    const std::chrono::microseconds block_{std::chrono::milliseconds(100)};
    const bool counting_ = false;
    std::jthread thread_;
};

// Mono float samples of a list of chunks.
inline std::vector<float> samplesOf(const std::vector<AudioChunk>& chunks, bool skipFill = true) {
    std::vector<float> samples;
    for (const auto& chunk : chunks) {
        if (skipFill && chunk.isFill) {
            continue;
        }
        const std::size_t count = chunk.data.size() / 4;
        const std::size_t at = samples.size();
        samples.resize(at + count);
        std::memcpy(samples.data() + at, chunk.data.data(), count * 4);
    }
    return samples;
}

inline float peakOf(const std::vector<float>& samples) {
    float peak = 0;
    for (float sample : samples) {
        peak = std::max(peak, std::fabs(sample));
    }
    return peak;
}

// The power of one frequency in the samples (Goertzel).
inline double powerAt(const std::vector<float>& samples, double hz, double rate = 48000) {
    const double coefficient = 2 * std::cos(2 * M_PI * hz / rate);
    double previous = 0;
    double beforePrevious = 0;
    for (float sample : samples) {
        const double current = sample + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    return previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
}

// The strongest frequency between 100 Hz and 4 kHz, in 10 Hz steps, over the loudest second.
inline double dominantFrequency(const std::vector<float>& samples, double rate = 48000) {
    const std::size_t window = static_cast<std::size_t>(rate);
    std::size_t bestStart = 0;
    float bestPeak = -1;
    for (std::size_t start = 0; start + window <= samples.size(); start += window / 2) {
        const float peak =
            peakOf(std::vector<float>(samples.begin() + static_cast<std::ptrdiff_t>(start),
                                      samples.begin() + static_cast<std::ptrdiff_t>(start + window)));
        if (peak > bestPeak) {
            bestPeak = peak;
            bestStart = start;
        }
    }
    const std::vector<float> loudest(
        samples.begin() + static_cast<std::ptrdiff_t>(bestStart),
        samples.begin() + static_cast<std::ptrdiff_t>(std::min(samples.size(), bestStart + window)));
    double best = 0;
    double bestPower = -1;
    for (double hz = 100; hz <= 4000; hz += 10) {
        const double power = powerAt(loudest, hz, rate);
        if (power > bestPower) {
            bestPower = power;
            best = hz;
        }
    }
    return best;
}

}  // namespace ruzovired::testing
