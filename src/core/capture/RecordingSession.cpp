/*
 * Runs one recording from authorization to finished item. start opens the item, engine and sink,
 * publishes them as members and launches one pump thread per channel; each pump passes its chunks
 * to consume, which updates levels, reports to the health runtime and writes to the sink. stop
 * takes the members back, stops the engine, lets the pumps drain and only then finishes the sink.
 * transitionMutex_ serializes start, pause, resume and stop and is taken before mutex_, which
 * guards the fields shared with pumps and queries. A pump compares its own sink with sink_ to tell
 * whether its recording is still the current one.
 */
#include "capture/RecordingSession.h"

#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "capture/CaptureEngine.h"
#include "capture/CaptureError.h"
#include "capture/DeviceWatching.h"
#include "capture/encoding/CaptureSinkStore.h"
#include "capture/encoding/PcmSamples.h"
#include "consent/AuthorizationLedger.h"
#include "diagnostics/LogEvent.h"
#include "diagnostics/RuzoviredEventLog.h"
#include "health/HealthMonitor.h"
#include "health/RecordingHealthRuntime.h"
#include "meetings/RuzoviredMeeting.h"
#include "storage/RecordingItemStore.h"
#include "storage/WriteFailure.h"
#include "support/Sleeper.h"
#include "support/SystemLog.h"
#include "support/SystemSleeper.h"
#include "support/Text.h"

namespace ruzovired {
namespace {

constexpr std::int64_t kFlushEveryBytes = 16384;
constexpr std::int64_t kMaxPendingBytes = 4194304;
// A channel whose latest chunk is older than this counts as silent when levels are reported.
constexpr double kStaleChannelSeconds = 1;

const SystemLog& captureLog() {
    static const SystemLog log("capture");
    return log;
}

// The alreadyRunning case breaks out to the last return, so the function has a result on every
// path.
const char* refusalText(RecordingSession::StartRefusal::Kind kind) {
    switch (kind) {
        case RecordingSession::StartRefusal::Kind::notAuthorized:
            return "the meeting has no usable recording authorization";
        case RecordingSession::StartRefusal::Kind::alreadyRunning:
            break;
    }
    return "a recording is running";
}

// A channel without an entry gives nothing; the callers then work without a format instead of
// failing.
std::optional<CaptureFormat> formatOf(const CaptureSink::Formats& formats, AudioChunk::Channel channel) {
    const auto it = formats.find(channel);
    if (it == formats.end()) {
        return std::nullopt;
    }
    return it->second;
}

}  // namespace

RecordingSession::StartRefusal::StartRefusal(Kind kind)
    : std::runtime_error(refusalText(kind)), kind_(kind) {}

// Counts the pumps still running; its token is triggered once the last has ended.
class RecordingSession::PumpGroup {
  public:
    // The count has to be at least one and must equal the number of pumps: the token triggers only
    // when a decrement lands exactly on zero.
    explicit PumpGroup(int count) : remaining_(count) {}

    void leave() {
        std::lock_guard lock(mutex_);
        if (--remaining_ == 0) {
            done_.request_stop();
        }
    }
    std::stop_token doneToken() const { return done_.get_token(); }

  private:
    std::mutex mutex_;
    int remaining_;
    std::stop_source done_;
};

// What a successful start hands over to the running state.
struct RecordingSession::Running {
    Uuid itemId;
    std::shared_ptr<CaptureEngine> engine;
    // Optional because the struct exists before the engine has started; open fills it from the
    // engine's start, and start relies on it being set.
    std::optional<CaptureEngine::Streams> streams;
    std::shared_ptr<CaptureSink> sink;
    CaptureSink::Formats formats;
};

std::shared_ptr<RecordingSession> RecordingSession::make(Dependencies dependencies) {
    // The fallback comes before the check below, so a store that is not also a CaptureSinkStore
    // leaves sinkStore null and is rejected there.
    if (!dependencies.sinkStore) {
        dependencies.sinkStore = std::dynamic_pointer_cast<CaptureSinkStore>(dependencies.store);
    }
    if (!dependencies.authorizations || !dependencies.store || !dependencies.sinkStore ||
        !dependencies.health || !dependencies.clock || !dependencies.makeEngine ||
        !dependencies.makeEncoders || !dependencies.makeFormats) {
        throw std::invalid_argument(
            "RecordingSession needs its ledger, stores, health runtime, clock and factories");
    }
    if (!dependencies.drainWait) {
        dependencies.drainWait = std::make_shared<SystemSleeper>();
    }
    // The constructor is private, which rules out make_shared. Shared ownership is required, since
    // the pumps get their reference through weak_from_this.
    return std::shared_ptr<RecordingSession>(new RecordingSession(std::move(dependencies)));
}

RecordingSession::RecordingSession(Dependencies dependencies) : deps_(std::move(dependencies)) {}

// A jthread that is still joinable joins in its own destructor, and a pump doing that to itself
// would deadlock, so each is detached first. A detached pump can still finish, because it owns its
// stream, sink and group.
RecordingSession::~RecordingSession() {
    // A pump may be the last owner; none is ever joined here.
    for (auto& pump : pumps_) {
        pump.request_stop();
        if (pump.joinable()) {
            pump.detach();
        }
    }
}

void RecordingSession::start(const RuzoviredMeeting& meeting) {
    std::lock_guard transition(transitionMutex_);
    {
        std::lock_guard lock(mutex_);
        // mutex_ is released again before the slow work in open; transitionMutex_, held
        // throughout, is what keeps a second start from passing this check meanwhile.
        if (engine_ || sink_) {
            throw StartRefusal(StartRefusal::Kind::alreadyRunning);
        }
    }
    // Checked before open, so a refused meeting never gets a store item.
    if (!deps_.authorizations->hasUsableAuthorization(meeting.externalId)) {
        throw StartRefusal(StartRefusal::Kind::notAuthorized);
    }
    Running running = open(meeting);
    const auto name = deps_.currentInputDeviceName ? deps_.currentInputDeviceName() : std::nullopt;
    const auto themFormat = formatOf(running.formats, AudioChunk::Channel::them);
    {
        // State is reset and the pumps are launched under one lock. A pump that receives a chunk
        // at once waits in consume until sink_ and the levels belong to the new recording;
        // otherwise it could find a different sink_ and drop the chunk.
        std::lock_guard lock(mutex_);
        engine_ = running.engine;
        sink_ = running.sink;
        itemId_ = running.itemId;
        inputDeviceNameAtStart_ = name;
        startedAt_ = deps_.clock->now();
        pausedAt_.reset();
        pausedTotal_ = 0;
        me_ = {};
        them_ = {};
        // Zero means that the far side's frames cannot be counted, and consume then skips counting
        // them.
        themBytesPerFrame_ = themFormat ? themFormat->bytesPerFrame : 0;
        consecutiveWriteFailures_.clear();
        writeStopSignalled_ = false;
        std::map<AudioChunk::Channel, ChannelStream> streams;
        streams.emplace(AudioChunk::Channel::me, std::move(running.streams->me));
        streams.emplace(AudioChunk::Channel::them, std::move(running.streams->them));
        launchPumps(std::move(streams), running.formats, running.sink);
    }
    // Must come after the block above, as startWatcher locks mutex_ itself and the mutex is not
    // recursive.
    startWatcher();
    // Given only when consume can really count frames, so the health runtime is not told a rate
    // for which no frames would ever be submitted.
    std::optional<double> framesPerSecond;
    if (themFormat && themFormat->bytesPerFrame != 0) {
        framesPerSecond = themFormat->sampleRate;
    }
    // A provider made only of whitespace counts as none.
    const bool farSideFallback = meeting.joinProvider && !trimWhitespace(*meeting.joinProvider).empty();
    deps_.health->sessionDidStart(framesPerSecond, farSideFallback);
    if (deps_.eventLog) {
        deps_.eventLog->record(LogEvent::captureStarted());
    }
}

// Opens the store item, starts the engine and builds the sink; on failure removes what it began.
RecordingSession::Running RecordingSession::open(const RuzoviredMeeting& meeting) {
    Running running{deps_.store->beginRecording(meeting.externalId, meeting.title), {}, {}, {}, {}};
    // Swallowing the exception here keeps the handler's later "throw;" pointing at the error that
    // made the start fail.
    const auto deleteItem = [&] {
        try {
            deps_.store->deleteRecording(running.itemId);
        } catch (...) {
            // The failed start is what the caller hears about.
        }
    };
    try {
        running.engine = deps_.makeEngine();
        // A factory that returns null is turned into an exception inside the try, so the item is
        // deleted as for any other failure.
        if (!running.engine) {
            throw CaptureError::notRunning();
        }
        running.streams.emplace(running.engine->start());
    } catch (...) {
        deleteItem();
        throw;
    }
    try {
        auto encoders = deps_.makeEncoders();
        running.formats = deps_.makeFormats();
        running.sink = std::make_shared<CaptureSink>(deps_.sinkStore, running.itemId, std::move(encoders),
                                                     running.formats, kFlushEveryBytes, kMaxPendingBytes);
    } catch (...) {
        // By now the engine is running, so it is stopped before the item is deleted. The handler
        // above has no running engine to stop.
        running.engine->stop();
        deleteItem();
        throw;
    }
    return running;
}

void RecordingSession::launchPumps(std::map<AudioChunk::Channel, ChannelStream> streams,
                                   const CaptureSink::Formats& formats,
                                   const std::shared_ptr<CaptureSink>& sink) {
    // The full count is set before the first thread starts. With two streams it begins at 2, so a
    // pump that ends at once leaves 1 and cannot signal completion before the second one is
    // launched.
    pumpGroup_ = std::make_shared<PumpGroup>(static_cast<int>(streams.size()));
    for (auto& [channel, stream] : streams) {
        // jthread passes its own stop token as the first argument. The pump receives only a weak
        // reference to the session, so running pumps do not keep it alive.
        pumps_.emplace_back(&RecordingSession::pump, weak_from_this(), std::move(stream), sink,
                            formatOf(formats, channel), pumpGroup_);
    }
}

void RecordingSession::startWatcher() {
    if (!deps_.makeWatcher) {
        return;
    }
    auto watcher = deps_.makeWatcher();
    if (!watcher) {
        return;
    }
    // Attached before listening starts, so that a status sent during startListening already
    // reaches the monitor.
    attach(*watcher);
    try {
        watcher->startListening();
    } catch (...) {
        // Recording goes on without following output device changes.
    }
    std::lock_guard lock(mutex_);
    // Kept even when startListening threw, so stop calls stopListening on it in that case too.
    watcher_ = std::move(watcher);
}

void RecordingSession::pump(std::stop_token stop, std::weak_ptr<RecordingSession> session,
                            ChannelStream stream, std::shared_ptr<CaptureSink> sink,
                            std::optional<CaptureFormat> format, std::shared_ptr<PumpGroup> group) {
    while (auto chunk = stream.next(stop)) {
        // Locked anew for each chunk, so the session can be destroyed while the pump waits for the
        // next one. If this is the last reference, the session's destructor runs on this thread.
        auto self = session.lock();
        if (!self) {
            break;
        }
        self->consume(*chunk, sink, format);
    }
    group->leave();
}

// Levels are updated under mutex_, but the health runtime and the sink are called without it, so a
// slow write does not block isRunning and the other queries. The levels are reported even when the
// write fails.
void RecordingSession::consume(const AudioChunk& chunk, const std::shared_ptr<CaptureSink>& sink,
                               const std::optional<CaptureFormat>& format) {
    const float peak = peakOfPCM(chunk.data, format);
    float meLevel = 0;
    float themLevel = 0;
    std::uint64_t frames = 0;
    {
        std::lock_guard lock(mutex_);
        if (sink_ != sink) {
            return;  // the recording this pump fed has ended
        }
        const double now = deps_.clock->now();
        ChannelLevel& level = chunk.channel == AudioChunk::Channel::me ? me_ : them_;
        level.peak = peak;
        level.lastChunkAt = now;
        // Each report carries both channels, so the one that did not deliver this chunk is checked
        // for age. If its last chunk came at 10.0, its peak still counts at 10.8, but at 11.2 it
        // is reported as 0.
        const auto current = [now](const ChannelLevel& channel) {
            return channel.lastChunkAt && now - *channel.lastChunkAt <= kStaleChannelSeconds ? channel.peak
                                                                                             : 0.0F;
        };
        meLevel = current(me_);
        themLevel = current(them_);
        if (chunk.channel == AudioChunk::Channel::them && themBytesPerFrame_ > 0) {
            // Whole frames only: 1920 bytes at 4 bytes per frame give 480.
            frames = chunk.data.size() / themBytesPerFrame_;
        }
    }
    if (frames > 0) {
        deps_.health->submitCallAudio(frames);
    }
    try {
        sink->ingest(chunk);
        std::lock_guard lock(mutex_);
        // Checked again because the recording may have ended during the write; without this, a
        // late pump could reset the failure count of the next recording.
        if (sink_ == sink) {
            consecutiveWriteFailures_[chunk.channel] = 0;
        }
    } catch (...) {
        noteWriteFailure(std::current_exception(), chunk.channel, sink);
    }
    deps_.health->submitLevels(themLevel, meLevel, true);
}

// Decides whether a failed write should end the recording. A full disk or unavailable storage does
// so at once; other errors must first repeat without a success in between.
void RecordingSession::noteWriteFailure(const std::exception_ptr& error, AudioChunk::Channel channel,
                                        const std::shared_ptr<CaptureSink>& sink) {
    const bool full = WriteFailure::isDiskFull(error);
    const bool gone = !full && WriteFailure::isStorageUnavailable(error);
    std::optional<WriteStopReason> fire;
    WriteFailureObserver observer;
    {
        std::lock_guard lock(mutex_);
        if (sink_ != sink) {
            return;
        }
        std::optional<WriteStopReason> reason;
        if (full) {
            reason = WriteStopReason::diskFull;
        } else if (gone) {
            // Counted per channel: 49 failures on each of the two do not reach the limit of 50,
            // and one successful write sets that channel back to 0.
            reason = WriteStopReason::storageUnavailable;
        } else if (++consecutiveWriteFailures_[channel] >= repeatedFailuresToStop) {
            reason = WriteStopReason::repeatedWriteFailures;
        }
        // The flag is set even when no observer is installed, so one that is set later hears
        // nothing about this recording.
        if (reason && !writeStopSignalled_) {
            writeStopSignalled_ = true;
            fire = reason;
            observer = writeFailureObserver_;
        }
    }
    // Called with mutex_ released, because the observer may call back into methods that lock it,
    // such as stop.
    if (fire && observer) {
        observer(*fire);
    }
}

void RecordingSession::pause() {
    std::lock_guard transition(transitionMutex_);
    {
        std::lock_guard lock(mutex_);
        // Pausing twice, or while idle, does nothing; in particular the first pause time is kept.
        if (!engine_ || pausedAt_) {
            return;
        }
        pausedAt_ = deps_.clock->now();
        engine_->setPaused(true);
    }
    deps_.health->sessionDidPause();
}

void RecordingSession::resume() {
    std::lock_guard transition(transitionMutex_);
    {
        std::lock_guard lock(mutex_);
        if (!engine_ || !pausedAt_) {
            return;
        }
        const double now = deps_.clock->now();
        // Paused at 20 and resumed at 35, the gap is 15. It is added to pausedTotal_ for the final
        // duration and also handed to the engine.
        const double gap = now - *pausedAt_;
        pausedTotal_ += gap;
        pausedAt_.reset();
        engine_->resume(gap);
        // A pause by itself does not make a channel's level stale.
        for (ChannelLevel* level : {&me_, &them_}) {
            if (level->lastChunkAt) {
                // Shifting by the gap preserves the chunk's age: 19.8 becomes 34.8, still 0.2 old
                // at 35. The minimum covers a chunk that arrived during the pause, where 25 would
                // become 40 and lie in the future.
                level->lastChunkAt = std::min(now, *level->lastChunkAt + gap);
            }
        }
    }
    deps_.health->sessionDidResume();
}

// Ends the recording in a fixed order: take the state, stop the watcher and engine, drain the
// pumps, release the sink, finish it. Returns nothing when idle. May also run on a pump thread,
// from the write failure observer.
std::optional<Uuid> RecordingSession::stop(CaptureStopReason reason) {
    std::lock_guard transition(transitionMutex_);
    double now = 0;
    double startedAt = 0;
    double pausedTotal = 0;
    std::optional<double> pausedAt;
    std::shared_ptr<DeviceWatching> watcher;
    std::shared_ptr<CaptureEngine> engine;
    std::vector<std::jthread> pumps;
    std::shared_ptr<PumpGroup> group;
    {
        std::lock_guard lock(mutex_);
        if (!engine_ || !sink_) {
            return std::nullopt;
        }
        // Read before draining, so time spent waiting for the pumps does not lengthen the
        // recording. Once engine_ is moved out, isRunning reports false, while sink_ stays set for
        // the pumps still writing.
        now = deps_.clock->now();
        startedAt = startedAt_;
        pausedTotal = std::exchange(pausedTotal_, 0.0);
        pausedAt = std::exchange(pausedAt_, std::nullopt);
        watcher = std::move(watcher_);
        engine = std::move(engine_);
        pumps = std::move(pumps_);
        group = std::move(pumpGroup_);
    }
    if (watcher) {
        watcher->stopListening();
    }
    engine->stop();
    // The engine is stopped first and the pumps get no stop request yet, which leaves them time to
    // write the chunks still queued in their streams.
    const bool drained = drain(group);
    for (auto& pump : pumps) {
        // A thread cannot join itself. When stop runs on a pump, that pump has not left the group,
        // so the drain uses up its whole timeout and the pumps are detached instead.
        if (drained && pump.get_id() != std::this_thread::get_id()) {
            pump.join();
        } else {
            // Left to end on its own: one blocked in the store must not hold the stop.
            pump.request_stop();
            pump.detach();
        }
    }
    std::shared_ptr<CaptureSink> sink;
    {
        std::lock_guard lock(mutex_);
        // Cleared only after the drain, because consume discards chunks once sink_ differs from
        // the pump's own sink. From here on, a detached pump that wakes up late has its next chunk
        // dropped.
        sink = std::move(sink_);
        itemId_.reset();
        inputDeviceNameAtStart_.reset();
    }
    // Started at 10, stopped at 100, with 15 of earlier pauses and a pause open since 90: 100 - 10
    // - 15 - 10 = 65 active seconds. The last term covers a stop without a resume.
    const double active = now - startedAt - pausedTotal - (pausedAt ? now - *pausedAt : 0.0);
    std::optional<Uuid> uploadId;
    std::exception_ptr error;
    try {
        uploadId = sink->finish(std::llround(active));
    } catch (...) {
        // Held back so that the stop is still logged and the health session still ends before the
        // caller gets the error.
        error = std::current_exception();
    }
    logStop(*sink, reason, !error);
    deps_.health->sessionDidEnd();
    if (error) {
        std::rethrow_exception(error);
    }
    return uploadId;
}

// True when all pumps have ended. A token already triggered skips the wait; otherwise a sleep that
// returns false, having been cut short by the token, counts as drained.
bool RecordingSession::drain(const std::shared_ptr<PumpGroup>& group) const {
    const auto done = group->doneToken();
    return done.stop_requested() || !deps_.drainWait->sleep(deps_.drainTimeout, done);
}

// Runs after the sink's finish, whether or not that succeeded, so the counts include what was lost
// there. Zero counts are not logged.
void RecordingSession::logStop(const CaptureSink& sink, CaptureStopReason reason, bool saved) const {
    if (const auto dropped = sink.droppedBytes(); dropped > 0) {
        captureLog().notice(fmt::format("capture: stopped with {} unflushed bytes dropped", dropped));
    }
    for (const auto channel : allCases<AudioChunk::Channel>()) {
        if (const auto lost = sink.lostFrames(channel); lost > 0) {
            captureLog().notice(
                fmt::format("capture: stopped with {} {} frames lost", lost, rawValue(channel)));
        }
    }
    if (deps_.eventLog) {
        deps_.eventLog->record(
            LogEvent::captureStopped(reason, saved ? LogEvent::CaptureStopOutcome::saved
                                                   : LogEvent::CaptureStopOutcome::finalizeFailed));
    }
}

// During a stop the identifier stays available until the pumps have drained, so it can be present
// while isRunning already reports false.
std::optional<Uuid> RecordingSession::itemId() const {
    std::lock_guard lock(mutex_);
    return itemId_;
}

bool RecordingSession::isRunning() const {
    std::lock_guard lock(mutex_);
    return engine_ != nullptr;
}

bool RecordingSession::isPaused() const {
    std::lock_guard lock(mutex_);
    return pausedAt_.has_value();
}

std::optional<std::string> RecordingSession::inputDeviceName() const {
    std::optional<std::string> atStart;
    {
        std::lock_guard lock(mutex_);
        if (!engine_) {
            return std::nullopt;
        }
        // Copied under the lock so that the device name callback below runs without it. The name
        // at start serves only when the callback is missing or returns nothing.
        atStart = inputDeviceNameAtStart_;
    }
    auto current = deps_.currentInputDeviceName ? deps_.currentInputDeviceName() : std::nullopt;
    return current ? current : atStart;
}

// The observer belongs to the session, not to a recording: neither start nor stop clears it. An
// empty one turns the notification off.
void RecordingSession::setOnWriteFailureStop(WriteFailureObserver observer) {
    std::lock_guard lock(mutex_);
    writeFailureObserver_ = std::move(observer);
}

RecordingSession::WriteFailureObserver RecordingSession::onWriteFailureStop() const {
    std::lock_guard lock(mutex_);
    return writeFailureObserver_;
}

void RecordingSession::attach(CaptureStatusSource& watcher) {
    deps_.health->monitor()->observeCaptureStatus(watcher);
}

}  // namespace ruzovired
