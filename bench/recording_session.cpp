// What a whole recording costs against the bare encoding of its audio.
//
// The session is the one the application runs: the real capture engine with two sources that play
// generated audio (bench/AudioBench.h) in 100 ms chunks from threads of their own, ahead of real time
// by --speed (and held back while an encoder is more than a few chunks behind), both pumps, the AAC encoders,
// the sink sealing into a RecordingStore in a temporary folder, and the health runtime ticking on a serial
// queue. The reference encodes the same audio with two bare libavcodec "aac" encoders on one thread. Both
// sides are timed in processor seconds of the whole process, the session's threads free to run on any
// processor. Target: the session at most 1.15 times the reference.
//
// Then, each in a process of its own, a session of 1 and of 30 minutes of audio: the peak resident
// memory the session adds must be the same for both within 10 %. Each length keeps the least of three
// runs, as the timings keep the fastest: where the allocator's arenas land varies by several hundred
// kibibytes from one process to the next.
//
//   bench_recording_session [--seconds=N] [--speed=N] [--memory=0] [Google Benchmark flags]
//   (defaults: 300 s of audio per channel, fed 30 times faster than real time; --memory=0 leaves
//   out the memory goal)

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AudioBench.h"
#include "FastestRuns.h"
#include "StoreBench.h"
#include "capture/CaptureEngine.h"
#include "capture/CaptureSource.h"
#include "capture/RecordingSession.h"
#include "capture/encoding/AACEncoder.h"
#include "consent/doubles/InMemoryAuthorizationLedger.h"
#include "health/RecordingHealthRuntime.h"
#include "meetings/RuzoviredMeeting.h"
#include "support/DispatchHealthTickScheduler.h"
#include "support/SerialQueue.h"

namespace ruzovired {
namespace {

constexpr double kCpuTarget = 1.15;
constexpr double kMemoryTarget = 1.10;

double gSeconds = 300;
double gSpeed = 30;

// Chunks a source may run ahead of its channel's encoder: well below the engine's stream limit, so
// that a machine busy with other work slows the feed down instead of making the session drop audio.
constexpr std::size_t kMostChunksAhead = 16;

// Counts the chunks a channel's encoder has taken, for its source to keep its distance.
class CountedEncoder final : public AudioEncoding {
  public:
    CountedEncoder(std::unique_ptr<AudioEncoding> inner, std::shared_ptr<std::atomic<std::size_t>> encoded)
        : inner_(std::move(inner)), encoded_(std::move(encoded)) {}
    std::vector<std::uint8_t> encode(std::span<const std::uint8_t> pcm) override {
        auto bytes = inner_->encode(pcm);
        encoded_->fetch_add(1, std::memory_order_relaxed);
        return bytes;
    }
    std::vector<std::uint8_t> finish() override { return inner_->finish(); }

  private:
    std::unique_ptr<AudioEncoding> inner_;
    std::shared_ptr<std::atomic<std::size_t>> encoded_;
};

// Plays one channel's pool into the engine from a thread of its own, one 100 ms chunk at a time,
// `speed` times faster than real time but never more than kMostChunksAhead chunks ahead of the
// encoder, and says when the last chunk has gone in.
class PacedSource final : public CaptureSource {
  public:
    PacedSource(AudioChunk::Channel channel, std::size_t chunks)
        : channel_(channel), chunks_(chunks), encoded_(std::make_shared<std::atomic<std::size_t>>(0)) {}
    ~PacedSource() override { stop(); }
    PacedSource(const PacedSource&) = delete;
    PacedSource& operator=(const PacedSource&) = delete;

    AudioChunk::Channel channel() const override { return channel_; }
    void start() override {
        thread_ = std::jthread([this](std::stop_token stop) { play(stop); });
    }
    void stop() override {
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
            thread_.request_stop();
            thread_.join();
        }
    }
    void attach(std::weak_ptr<CaptureEngine> engine) { engine_ = std::move(engine); }
    std::future<void> played() { return played_.get_future(); }
    std::unique_ptr<AudioEncoding> counted(std::unique_ptr<AudioEncoding> encoder) const {
        return std::make_unique<CountedEncoder>(std::move(encoder), encoded_);
    }

  private:
    void play(const std::stop_token& stop) {
        const auto& pool = channel_ == AudioChunk::Channel::me ? bench::pools().me : bench::pools().them;
        const auto period = std::chrono::duration<double>(0.1 / gSpeed);
        const auto begun = std::chrono::steady_clock::now();
        for (std::size_t index = 0; index < chunks_ && !stop.stop_requested(); ++index) {
            std::this_thread::sleep_until(begun +
                                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                              period * static_cast<double>(index)));
            while (index > encoded_->load(std::memory_order_relaxed) + kMostChunksAhead &&
                   !stop.stop_requested()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(bench::chunkSamples(pool, index));
            AudioChunk chunk{channel_,
                             index * bench::kChunkFrames,
                             std::vector<std::uint8_t>(bytes, bytes + bench::kChunkFrames * sizeof(float)),
                             false,
                             0,
                             0};
            if (auto engine = engine_.lock()) {
                engine->emit(std::move(chunk));
            }
        }
        played_.set_value();
    }

    const AudioChunk::Channel channel_;
    const std::size_t chunks_;
    const std::shared_ptr<std::atomic<std::size_t>> encoded_;
    std::weak_ptr<CaptureEngine> engine_;
    std::promise<void> played_;
    std::jthread thread_;
};

RuzoviredMeeting benchMeeting() {
    RuzoviredMeeting meeting;
    meeting.externalId = "bench";
    meeting.title = "Recording session bench";
    return meeting;
}

// One recording of `seconds` of audio per channel, start to stop, as the application makes it.
// Throws when the session did not keep every chunk or did not save the recording.
void recordOnce(double seconds) {
    const bench::Scratch scratch(std::filesystem::temp_directory_path());
    auto keys = std::make_shared<InMemoryRecordingKeyStore>();
    keys->loadOrCreateKey();
    auto store = std::make_shared<RecordingStore>(scratch.path() / "recordings", keys);
    SerialQueue tickQueue("bench.health");
    auto scheduler = std::make_shared<DispatchHealthTickScheduler>(tickQueue, 0.02);
    auto runtime = std::make_shared<RecordingHealthRuntime>(nullptr, std::make_shared<SystemHealthClock>(),
                                                            scheduler, 0.1);
    std::shared_ptr<PacedSource> me;
    std::shared_ptr<PacedSource> them;
    std::shared_ptr<CaptureEngine> engine;
    const std::size_t chunks = bench::chunksIn(seconds);

    RecordingSession::Dependencies deps;
    deps.authorizations = std::make_shared<InMemoryAuthorizationLedger>(std::set<std::string>{"bench"});
    deps.store = store;
    deps.health = runtime;
    deps.clock = std::make_shared<SystemCaptureClock>();
    deps.makeEngine = [&] {
        me = std::make_shared<PacedSource>(AudioChunk::Channel::me, chunks);
        them = std::make_shared<PacedSource>(AudioChunk::Channel::them, chunks);
        engine = std::make_shared<CaptureEngine>(me, them);
        me->attach(engine);
        them->attach(engine);
        return engine;
    };
    deps.makeEncoders = [&] {
        CaptureSink::Encoders encoders;
        encoders[AudioChunk::Channel::me] = me->counted(std::make_unique<AACEncoder>(bench::kFloatMono));
        encoders[AudioChunk::Channel::them] = them->counted(std::make_unique<AACEncoder>(bench::kFloatMono));
        return encoders;
    };
    deps.makeFormats = [] {
        return CaptureSink::Formats{{AudioChunk::Channel::me, bench::kFloatMono},
                                    {AudioChunk::Channel::them, bench::kFloatMono}};
    };
    const auto session = RecordingSession::make(std::move(deps));
    session->start(benchMeeting());
    me->played().wait();
    them->played().wait();
    const auto uploadId = session->stop(CaptureStopReason::requested);
    if (!uploadId) {
        throw std::runtime_error("the session saved no recording");
    }
    if (engine->droppedChunks() != 0) {
        throw std::runtime_error("the session dropped chunks");
    }
}

void recordingSession(benchmark::State& state) {
    for (auto _ : state) {
        try {
            recordOnce(gSeconds);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            break;
        }
    }
}

void bareEncoder(benchmark::State& state) {
    for (auto _ : state) {
        bench::encodeBare(gSeconds);
    }
}

// Kibibytes of a "/proc/self/status" field.
long statusKib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::atol(line.c_str() + field.size() + 1);
        }
    }
    return -1;
}

// The peak resident memory, in kibibytes, that a session of `seconds` adds to the process, measured
// in a child process so that neither the runs before nor the allocator's leftovers weigh in.
std::optional<long> addedPeakKib(double seconds) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
        const long before = statusKib("VmRSS");
        long added = -1;
        try {
            recordOnce(seconds);
            added = statusKib("VmHWM") - before;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "recording_session: %s\n", error.what());
        }
        const auto written = ::write(fds[1], &added, sizeof added);
        ::_exit(written == sizeof added && added >= 0 ? 0 : 1);
    }
    ::close(fds[1]);
    long added = -1;
    const auto got = child > 0 ? ::read(fds[0], &added, sizeof added) : 0;
    ::close(fds[0]);
    int status = 0;
    if (child > 0) {
        ::waitpid(child, &status, 0);
    }
    if (got != sizeof added || added < 0) {
        return std::nullopt;
    }
    return added;
}

// The least of three measurements of a session's added peak; nothing when one of them failed.
std::optional<long> leastAddedPeakKib(double seconds) {
    std::optional<long> least;
    for (int run = 0; run < 3; ++run) {
        const auto added = addedPeakKib(seconds);
        if (!added) {
            return std::nullopt;
        }
        least = least ? std::min(*least, *added) : *added;
    }
    return least;
}

}  // namespace
}  // namespace ruzovired

int main(int argc, char** argv) {
    using namespace ruzovired;
    gSeconds = bench::takeNumberFlag(argc, argv, "--seconds=", gSeconds, 1);
    gSpeed = bench::takeNumberFlag(argc, argv, "--speed=", gSpeed, 1);
    const bool measureMemory = bench::takeNumberFlag(argc, argv, "--memory=", 1, 0) != 0;
    bench::pools();  // generated before any timing
    // Processor time of the whole process: the session's work is spread over its own threads. Those
    // threads hand audio to one another across processors, so work elsewhere on the machine moves
    // the session's figure far more than the one-thread reference's: five runs of each side.
    const auto best = bench::runFastest(
        argc, argv, {{"bare_libavcodec_aac", bareEncoder}, {"recording_session", recordingSession}}, 5,
        bench::CpuClock::process);
    const auto reference = best.find("bare_libavcodec_aac");
    const auto session = best.find("recording_session");
    if (reference == best.end() || session == best.end() || reference->second.cpu <= 0) {
        std::fprintf(stderr,
                     "recording_session: the reference and the session must both run to compare them\n");
        return 2;
    }
    std::printf(
        "recording_session: %.0f s of audio per channel at %.0fx real time; session %.3f s, bare encoder "
        "%.3f s of processor time\n",
        gSeconds, gSpeed, session->second.cpu, reference->second.cpu);
    bool met =
        bench::reportGoal("recording_session_cpu", session->second.cpu / reference->second.cpu, kCpuTarget);

    if (!measureMemory) {
        return met ? 0 : 1;
    }
    const auto oneMinute = leastAddedPeakKib(60);
    const auto halfHour = leastAddedPeakKib(1800);
    if (!oneMinute || !halfHour || *oneMinute <= 0) {
        std::fprintf(stderr, "recording_session: the memory of a session could not be measured\n");
        return 2;
    }
    std::printf("recording_session: peak resident memory added: 1 minute %.1f MiB, 30 minutes %.1f MiB\n",
                static_cast<double>(*oneMinute) / 1024, static_cast<double>(*halfHour) / 1024);
    const auto [smaller, larger] = std::minmax(*oneMinute, *halfHour);
    met = bench::reportGoal("recording_session_memory",
                            static_cast<double>(larger) / static_cast<double>(smaller), kMemoryTarget) &&
          met;
    return met ? 0 : 1;
}
