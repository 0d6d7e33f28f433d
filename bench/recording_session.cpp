// What a whole recording costs against the bare encoding of its audio.
//
// The goal: a recording at real time from the sound server. The bench runs beside a private
// PulseAudio daemon (scripts/with-pulseaudio; started for it when it is not there yet), and a
// process of its own plays the bench's two channels into it at real time: the microphone's through
// the pipe source, the call's into the null sink whose monitor the tap records. The session is
// wired as the application wires it (the microphone recorder and the tap on the sound server, the
// engine, the output watcher, the AAC encoders, the sink sealing into a RecordingStore in a
// temporary folder, the health runtime ticking on a serial queue) and records for --live-seconds.
// The reference encodes the same length of the same audio with two bare libavcodec "aac" encoders
// on one thread. Both are timed in processor seconds of the whole process, the runs taking turns;
// each side keeps its fastest. Target: the session at most 1.5 times the reference. The line also
// gives the chunks per second each channel hands to its pump (one wake-up each) and the context
// switches per second of the whole process.
//
// Then the same session fed by generated sources: two threads that play the audio in 100 ms
// chunks, ahead of real time by --speed (and held back while an encoder is more than a few chunks
// behind), against the bare encoders of the same audio. Target: at most 1.15 times the reference.
//
// Then, each in a process of its own, a session of 1 and of 30 minutes of generated audio: the peak
// resident memory the session adds must be the same for both within 10 %. Each length keeps the
// least of three runs, as the timings keep the fastest: where the allocator's arenas land varies by
// several hundred kibibytes from one process to the next.
//
//   bench_recording_session [--live-seconds=N] [--live-runs=N] [--seconds=N] [--speed=N]
//                           [--memory=0] [Google Benchmark flags]
//   (defaults: 60 s of live recording per run, or ORVIK_BENCH_LIVE_SECONDS, 0 leaving the live goal
//   out; 3 live runs; 300 s of generated audio per channel, fed 30 times faster than real time;
//   --memory=0 leaves out the memory goal)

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
#include "LiveSound.h"
#include "StoreBench.h"
#include "capture/AudioDeviceWatcher.h"
#include "capture/CaptureEngine.h"
#include "capture/CaptureError.h"
#include "capture/CaptureSource.h"
#include "capture/MicRecorder.h"
#include "capture/RecordingSession.h"
#include "capture/SystemAudioTap.h"
#include "capture/encoding/AACEncoder.h"
#include "consent/doubles/InMemoryAuthorizationLedger.h"
#include "health/RecordingHealthRuntime.h"
#include "meetings/RuzoviredMeeting.h"
#include "support/DispatchHealthTickScheduler.h"
#include "support/SerialQueue.h"

extern "C" {
#include <libavutil/log.h>
}

namespace ruzovired {
namespace {

constexpr double kLiveCpuTarget = 1.5;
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

// What every recording of the bench records into, as the application has it: a store in a
// temporary folder and the health runtime ticking every 0.1 s on a serial queue.
class RecordingBed {
  public:
    RecordingBed() { keys_->loadOrCreateKey(); }

    // The session's dependencies but its factories.
    RecordingSession::Dependencies dependencies() const {
        RecordingSession::Dependencies deps;
        deps.authorizations = std::make_shared<InMemoryAuthorizationLedger>(std::set<std::string>{"bench"});
        deps.store = store_;
        deps.health = runtime_;
        deps.clock = std::make_shared<SystemCaptureClock>();
        return deps;
    }
    RecordingHealthRuntime& runtime() const { return *runtime_; }

  private:
    const bench::Scratch scratch_{std::filesystem::temp_directory_path()};
    std::shared_ptr<InMemoryRecordingKeyStore> keys_ = std::make_shared<InMemoryRecordingKeyStore>();
    std::shared_ptr<RecordingStore> store_ =
        std::make_shared<RecordingStore>(scratch_.path() / "recordings", keys_);
    SerialQueue tickQueue_{"bench.health"};
    std::shared_ptr<DispatchHealthTickScheduler> scheduler_ =
        std::make_shared<DispatchHealthTickScheduler>(tickQueue_, 0.02);
    std::shared_ptr<RecordingHealthRuntime> runtime_ = std::make_shared<RecordingHealthRuntime>(
        nullptr, std::make_shared<SystemHealthClock>(), scheduler_, 0.1);
};

// One recording of `seconds` of audio per channel, start to stop, as the application makes it.
// Throws when the session did not keep every chunk or did not save the recording.
void recordOnce(double seconds) {
    const RecordingBed bed;
    std::shared_ptr<PacedSource> me;
    std::shared_ptr<PacedSource> them;
    std::shared_ptr<CaptureEngine> engine;
    const std::size_t chunks = bench::chunksIn(seconds);

    auto deps = bed.dependencies();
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

// What one live recording cost, start to stop.
struct LiveRun {
    double cpuSeconds = 0;
    double wallSeconds = 0;
    std::size_t meChunks = 0;
    std::size_t themChunks = 0;
    long contextSwitches = 0;
    std::vector<bench::ThreadTimes> threads;  // every thread's totals just before the stop
};

// The capture of a live recording on the sound server, built as the application builds it for each
// recording; the encoders count the chunks each pump hands on.
class LiveCapture {
  public:
    void wire(RecordingSession::Dependencies& deps, RecordingHealthRuntime& runtime) {
        deps.makeEngine = [this, &runtime] {
            mic_ = MicRecorder::makeSystem(
                {}, [] { return std::nullopt; }, nullptr);
            tap_ = SystemAudioTap::makeSystem();
            engine_ = std::make_shared<CaptureEngine>(mic_, tap_);
            mic_->attach(engine_);
            tap_->attach(engine_);
            runtime.attach(*mic_, [](const CaptureStatus&) {});
            return engine_;
        };
        deps.makeEncoders = [this] {
            const auto formats = this->formats();
            if (formats.size() != 2) {
                throw CaptureError::notRunning();
            }
            CaptureSink::Encoders encoders;
            for (const auto& [channel, format] : formats) {
                encoders[channel] =
                    std::make_unique<CountedEncoder>(std::make_unique<AACEncoder>(format), counter(channel));
            }
            return encoders;
        };
        deps.makeFormats = [this] { return formats(); };
        deps.makeWatcher = [this]() -> std::shared_ptr<DeviceWatching> {
            return AudioDeviceWatcher::makeSystem(tap_, nullptr);
        };
        deps.currentInputDeviceName = [this]() -> std::optional<std::string> {
            const auto device = mic_->openedInputDevice();
            return device ? std::optional<std::string>(device->name) : std::nullopt;
        };
    }

    std::size_t chunks(AudioChunk::Channel channel) const { return counter(channel)->load(); }
    // Throws unless both channels kept pace with `seconds` of real time and no chunk was lost.
    void check(double seconds) const {
        if (engine_->droppedChunks() != 0) {
            throw std::runtime_error("the session dropped chunks");
        }
        const double least = 0.9 * seconds * bench::kRate;
        if (static_cast<double>(mic_->framesCaptured()) < least ||
            static_cast<double>(tap_->framesCaptured()) < least) {
            throw std::runtime_error("a channel did not keep pace with real time");
        }
    }

  private:
    CaptureSink::Formats formats() const {
        const auto me = mic_ ? mic_->captureFormat() : std::nullopt;
        const auto them = tap_ ? tap_->tapFormat() : std::nullopt;
        if (!me || !them) {
            return {};
        }
        return {{AudioChunk::Channel::me, *me}, {AudioChunk::Channel::them, *them}};
    }
    const std::shared_ptr<std::atomic<std::size_t>>& counter(AudioChunk::Channel channel) const {
        return channel == AudioChunk::Channel::me ? meChunks_ : themChunks_;
    }

    std::shared_ptr<MicRecorder> mic_;
    std::shared_ptr<SystemAudioTap> tap_;
    std::shared_ptr<CaptureEngine> engine_;
    std::shared_ptr<std::atomic<std::size_t>> meChunks_ = std::make_shared<std::atomic<std::size_t>>(0);
    std::shared_ptr<std::atomic<std::size_t>> themChunks_ = std::make_shared<std::atomic<std::size_t>>(0);
};

// One recording of `seconds` of real time from the sound server, start to stop. Throws when the
// session lost audio or did not save the recording.
LiveRun recordLive(double seconds) {
    const RecordingBed bed;
    LiveCapture capture;
    auto deps = bed.dependencies();
    capture.wire(deps, bed.runtime());
    const auto session = RecordingSession::make(std::move(deps));
    const double cpuBefore = bench::processCpuSeconds();
    const long switchesBefore = bench::processContextSwitches();
    const auto begun = std::chrono::steady_clock::now();
    session->start(benchMeeting());
    std::this_thread::sleep_until(begun + std::chrono::duration<double>(seconds));
    const auto threads = bench::threadTimes();
    const auto uploadId = session->stop(CaptureStopReason::requested);
    LiveRun run;
    run.cpuSeconds = bench::processCpuSeconds() - cpuBefore;
    run.contextSwitches = bench::processContextSwitches() - switchesBefore;
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    run.meChunks = capture.chunks(AudioChunk::Channel::me);
    run.themChunks = capture.chunks(AudioChunk::Channel::them);
    run.threads = threads;
    if (!uploadId) {
        throw std::runtime_error("the session saved no recording");
    }
    capture.check(seconds);
    return run;
}

// The live goal's line when it could not be measured.
void reportLiveMissed() {
    std::printf("goal: recording_session_live_cpu - <= %.2f missed\n", kLiveCpuTarget);
    std::fflush(stdout);
}

// The live goal: `runs` recordings of `seconds` each, taking turns with bare encodes of as much
// audio; the fastest of each side. Prints the figures and the goal line; tells whether it was met.
bool compareLive(double seconds, int runs) {
    std::optional<double> bare;
    std::optional<LiveRun> best;
    for (int round = 0; round < runs; ++round) {
        const double before = bench::processCpuSeconds();
        bench::encodeBare(seconds);
        const double taken = bench::processCpuSeconds() - before;
        bare = bare ? std::min(*bare, taken) : taken;
        try {
            const LiveRun run = recordLive(seconds);
            std::printf(
                "recording_session_live: run %d: session %.3f s, bare encoder %.3f s of processor time\n",
                round + 1, run.cpuSeconds, taken);
            if (!best || run.cpuSeconds < best->cpuSeconds) {
                best = run;
            }
        } catch (const std::exception& error) {
            std::fprintf(stderr, "recording_session_live: %s\n", error.what());
            reportLiveMissed();
            return false;
        }
    }
    const double perMinute = 60 / seconds;
    std::printf(
        "recording_session_live: %.0f s at real time from the sound server, fastest of %d; per minute of "
        "audio "
        "the session %.3f s, the bare encoder %.3f s of processor time; chunks per second me %.1f, them "
        "%.1f; "
        "context switches per second %.0f\n",
        seconds, runs, best->cpuSeconds * perMinute, *bare * perMinute,
        static_cast<double>(best->meChunks) / best->wallSeconds,
        static_cast<double>(best->themChunks) / best->wallSeconds,
        static_cast<double>(best->contextSwitches) / best->wallSeconds);
    // The threads that woke at least once a second: the main thread (which also ran the references)
    // is left out.
    for (const auto& thread : best->threads) {
        const double wakeUps = static_cast<double>(thread.voluntarySwitches) / best->wallSeconds;
        if (thread.id != ::getpid() && wakeUps >= 1) {
            std::printf(
                "recording_session_live:   thread %d %s: %.3f s of processor time, %.1f wake-ups per "
                "second\n",
                thread.id, thread.name.c_str(), thread.cpuSeconds, wakeUps);
        }
    }
    std::fflush(stdout);
    return bench::reportGoal("recording_session_live_cpu", best->cpuSeconds / *bare, kLiveCpuTarget);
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
    std::vector<char*> given(argv, argv + argc);  // as they came, for a run beside the sound server
    const char* liveDefault = std::getenv("ORVIK_BENCH_LIVE_SECONDS");
    const double liveSeconds =
        bench::takeNumberFlag(argc, argv, "--live-seconds=", liveDefault ? std::atof(liveDefault) : 60, 0);
    const int liveRuns = static_cast<int>(bench::takeNumberFlag(argc, argv, "--live-runs=", 3, 1));
    gSeconds = bench::takeNumberFlag(argc, argv, "--seconds=", gSeconds, 1);
    gSpeed = bench::takeNumberFlag(argc, argv, "--speed=", gSpeed, 1);
    const bool measureMemory = bench::takeNumberFlag(argc, argv, "--memory=", 1, 0) != 0;
    if (liveSeconds > 0 && !bench::besidePrivateSoundServer()) {
        bench::rerunBesidePrivateSoundServer(ORVIK_WITH_PULSEAUDIO, static_cast<int>(given.size()),
                                             given.data());
    }
    av_log_set_level(AV_LOG_ERROR);  // the bare encoders' closing statistics would clutter the figures
    bench::pools();                  // generated before any timing, and before the feeder's process forks
    bool met = true;
    if (liveSeconds > 0 && bench::besidePrivateSoundServer()) {
        const bench::ToneFeeder feeder(std::getenv("ORVIK_TEST_MIC_FIFO"));
        met = feeder.running() && compareLive(liveSeconds, liveRuns);
        if (!feeder.running()) {
            reportLiveMissed();
        }
    } else if (liveSeconds > 0) {
        std::fprintf(stderr, "recording_session_live: no private sound server could be started\n");
        reportLiveMissed();
        met = false;
    }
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
    met =
        bench::reportGoal("recording_session_cpu", session->second.cpu / reference->second.cpu, kCpuTarget) &&
        met;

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
