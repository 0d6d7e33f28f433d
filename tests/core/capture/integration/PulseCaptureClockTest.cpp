// A microphone whose source delivers its audio in blocks of a few milliseconds, as a sound card held
// at a short latency by a call's application does: the capture thread still wakes about once a
// fragment, and every sample arrives, in order.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "capture/pulse/PulseMicInput.h"
#include "common/Patience.h"
#include "common/PulseTestServer.h"
#include "common/TempDir.h"

namespace ruzovired {
namespace {

using namespace std::chrono_literals;

constexpr double kMicRate = 48000;
// The microphone's loop thread, as its connection names it.
constexpr const char* kLoopThread = "mic-input";

// This process's thread of that name, as /proc/self/task/<tid>.
std::optional<std::filesystem::path> threadNamed(const std::string& name) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name) {
            return task.path();
        }
    }
    return std::nullopt;
}

// How often the kernel has switched the thread out: when it went to sleep (voluntary) and when it
// was preempted (involuntary).
struct ContextSwitches {
    std::uint64_t voluntary = 0;
    std::uint64_t involuntary = 0;

    std::uint64_t total() const { return voluntary + involuntary; }
    ContextSwitches operator-(const ContextSwitches& earlier) const {
        return {voluntary - earlier.voluntary, involuntary - earlier.involuntary};
    }
};

ContextSwitches contextSwitchesOf(const std::filesystem::path& task) {
    std::ifstream status(task / "status");
    ContextSwitches switches;
    for (std::string line; std::getline(status, line);) {
        for (auto [key, count] :
             {std::pair{std::string("voluntary_ctxt_switches:"), &switches.voluntary},
              std::pair{std::string("nonvoluntary_ctxt_switches:"), &switches.involuntary}}) {
            if (line.rfind(key, 0) == 0) {
                *count = std::stoull(line.substr(key.size()));
            }
        }
    }
    return switches;
}

// The buffers the microphone handed on, kept as they came: the capture thread that hands them on
// only stores them, and wakes the test only once what it waits for is in.
class HeardSamples {
  public:
    void add(PcmBuffer buffer) {
        bool enough = false;
        {
            std::lock_guard lock(mutex_);
            frames_ += buffer.frameLength;
            buffers_.push_back(std::move(buffer));
            enough = frames_ >= wanted_;
        }
        if (enough) {
            arrived_.notify_all();
        }
    }
    bool waitForFrames(std::size_t count) {
        std::unique_lock lock(mutex_);
        wanted_ = count;
        return arrived_.wait_for(lock, testing::kPatience, [&] { return frames_ >= count; });
    }
    std::size_t frames() const {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    // As the 16-bit values the pipe source was fed.
    std::vector<std::int16_t> samples() const {
        std::lock_guard lock(mutex_);
        std::vector<std::int16_t> samples;
        for (const auto& buffer : buffers_) {
            for (std::size_t at = 0; at + 4 <= buffer.data.size(); at += 4) {
                float sample = 0;
                std::memcpy(&sample, buffer.data.data() + at, 4);
                samples.push_back(static_cast<std::int16_t>(std::lround(sample * 32768)));
            }
        }
        return samples;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<PcmBuffer> buffers_;
    std::size_t frames_ = 0;
    std::size_t wanted_ = 0;
};

// Empties the FIFO of what earlier writers left in it, so that nothing older comes between the
// stream's start and the count.
void drainFifo(const std::filesystem::path& fifo) {
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    std::array<char, 4096> sink{};
    while (::read(fd, sink.data(), sink.size()) > 0) {
    }
    ::close(fd);
}

// Where the fed count starts in what was heard: before it may come what the pipe source held from
// earlier. From there on every sample is one more than the last.
std::optional<std::size_t> countStart(const std::vector<std::int16_t>& samples) {
    constexpr std::size_t kRun = 480;
    for (std::size_t start = 0; start + kRun < samples.size(); ++start) {
        bool counts = true;
        for (std::size_t at = start + 1; at <= start + kRun && counts; ++at) {
            counts = static_cast<std::uint16_t>(samples[at] - samples[at - 1]) == 1;
        }
        if (counts) {
            return start;
        }
    }
    return std::nullopt;
}

// This process's new connections without the server's shared memory while it lives. With it, the
// client library sends the server a release for every block it has read; each wakes the server,
// which on a busy machine often takes the capture thread's processor at once: switches the kernel
// counts against the capture thread (involuntary ones), caused by the server's scheduling rather
// than by the thread waking. Over the socket alone the thread's switches are its own.
class ConnectionsWithoutSharedMemory {
  public:
    ConnectionsWithoutSharedMemory() {
        std::ofstream(config_) << "enable-shm = no\nenable-memfd = no\n";
        ::setenv("PULSE_CLIENTCONFIG", config_.c_str(), 1);
    }
    ~ConnectionsWithoutSharedMemory() { ::unsetenv("PULSE_CLIENTCONFIG"); }
    ConnectionsWithoutSharedMemory(const ConnectionsWithoutSharedMemory&) = delete;
    ConnectionsWithoutSharedMemory& operator=(const ConnectionsWithoutSharedMemory&) = delete;

  private:
    testing::TempDir folder_;
    std::filesystem::path config_ = folder_ / "client.conf";
};

TEST(PulseCaptureClockTest,
     AMicrophoneOfFiveMillisecondBlocksWakesItsThreadAboutOnceAFragmentAndLosesNoSample) {
    ORVIK_REQUIRE_PULSE_SERVER(server);
    testing::PulseServerLock lock(server);
    const ConnectionsWithoutSharedMemory socketOnly;
    HeardSamples heard;
    PulseMicInput mic;
    mic.installTap(std::nullopt, [&heard](PcmBuffer buffer) { heard.add(std::move(buffer)); });
    drainFifo(server.fifo);
    mic.start();
    testing::FifoWriter writer(server.fifo, testing::FifoWriter::Counting{5ms});
    const auto loop = threadNamed(kLoopThread);
    ASSERT_TRUE(loop) << "no thread named " << kLoopThread;

    // Counted once the stream has settled: its first second also holds its start.
    ASSERT_TRUE(heard.waitForFrames(static_cast<std::size_t>(kMicRate)));
    const ContextSwitches switchesBefore = contextSwitchesOf(*loop);
    const std::size_t samplesBefore = heard.frames();
    ASSERT_TRUE(heard.waitForFrames(samplesBefore + static_cast<std::size_t>(2 * kMicRate)));
    const ContextSwitches switches = contextSwitchesOf(*loop) - switchesBefore;
    const double seconds = static_cast<double>(heard.frames() - samplesBefore) / kMicRate;
    mic.stop();

    // The thread's own wakes are its voluntary switches: at most twelve a second. The involuntary
    // ones are the machine preempting it during a pass; on an idle machine there are next to none,
    // on two cores shared with other test programs up to about as many again, and a loop that
    // woke for every block would still be far above the sum's bound.
    const auto explained = [&] {
        return std::to_string(switches.voluntary) + " voluntary and " + std::to_string(switches.involuntary) +
               " involuntary switches of the capture thread over " + std::to_string(seconds) + " s of audio";
    };
    EXPECT_LE(static_cast<double>(switches.voluntary), 12 * seconds) << explained();
    EXPECT_LE(static_cast<double>(switches.total()), 24 * seconds) << explained();
    const auto samples = heard.samples();
    const auto start = countStart(samples);
    ASSERT_TRUE(start) << "the fed count never arrived";
    EXPECT_GE(samples.size() - *start, static_cast<std::size_t>(2 * kMicRate));
    for (std::size_t at = *start + 1; at < samples.size(); ++at) {
        ASSERT_EQ(static_cast<std::uint16_t>(samples[at] - samples[at - 1]), 1)
            << "sample " << at << " of " << samples.size() << ": " << samples[at - 1] << " then "
            << samples[at];
    }
}

}  // namespace
}  // namespace ruzovired
