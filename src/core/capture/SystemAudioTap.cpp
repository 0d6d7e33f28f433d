/*
 * Records the default output's monitor, converts buffers to the format latched at start where they
 * differ, and emits chunks to the engine. start() runs the create steps in one go, while perform()
 * runs them singly so a rebuild can replace the device under a live session. stepLock_ serialises
 * the steps; formatLock_ guards state shared with the delivering thread, is taken second and is
 * never held across a device call. Time lost in a rebuild is kept as pending seconds and paid as
 * zero chunks by the next usable buffer.
 */
#include "capture/SystemAudioTap.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "capture/CaptureCoreError.h"
#include "capture/CaptureEngine.h"
#include "capture/CaptureError.h"
#include "capture/StartedTapLatch.h"
#include "capture/TapFormatBridge.h"
#include "capture/encoding/SwrMicFormatConverter.h"
#include "capture/pulse/PulseTapDevice.h"

namespace ruzovired {
namespace {

constexpr std::int32_t kParameterError = -50;
// Zero chunks are cut into pieces of at most this length, so a long outage is never one allocation.
constexpr double kLongestZeroPiece = 1.0;

// Lock-free maximum: a failed exchange reloads current, so the loop retries only while value is
// still larger. With a peak of 0.5, a value of 0.3 writes nothing and 0.7 replaces it.
void raisePeak(std::atomic<float>& peak, float value) {
    float current = peak.load();
    while (value > current && !peak.compare_exchange_weak(current, value)) {
    }
}

}  // namespace

SystemAudioTap::SystemAudioTap(std::weak_ptr<CaptureEngine> engine, std::shared_ptr<CaptureClock> clock,
                               std::unique_ptr<TapDevice> device, MakeMicFormatConverter makeConverter,
                               StartedTapLatch& latch)
    : clock_(std::move(clock)),
      device_(std::move(device)),
      makeConverter_(std::move(makeConverter)),
      latch_(latch),
      engine_(std::move(engine)) {}

std::shared_ptr<SystemAudioTap> SystemAudioTap::makeSystem(std::weak_ptr<CaptureEngine> engine,
                                                           std::optional<std::string> serverAddress) {
    return std::make_shared<SystemAudioTap>(
        std::move(engine), std::make_shared<SystemCaptureClock>(),
        std::make_unique<PulseTapDevice>(std::move(serverAddress)),
        [](const PcmFormat& from, const PcmFormat& to) -> std::unique_ptr<MicFormatConverting> {
            return SwrMicFormatConverter::make(from, to);
        },
        StartedTapLatch::shared());
}

SystemAudioTap::~SystemAudioTap() {
    std::lock_guard steps(stepLock_);
    tearDown();
}

void SystemAudioTap::attach(std::weak_ptr<CaptureEngine> engine) {
    std::lock_guard guard(formatLock_);
    engine_ = std::move(engine);
}

// Runs a device call and, on a CaptureCoreError, records its code in the channel's status before
// rethrowing the same exception. Callers hold stepLock_ for tearDown(), and must not hold
// formatLock_, which tearDown() and setStatus() take and which is not recursive.
template <class Call>
auto SystemAudioTap::deviceCall(bool tearDownOnFailure, Call&& call) -> decltype(call()) {
    try {
        return call();
    } catch (const CaptureCoreError& error) {
        if (tearDownOnFailure) {
            tearDown();
        }
        setStatus(CaptureStatus::systemChannelUnavailable(error.status()));
        throw;
    }
}

void SystemAudioTap::start() {
    std::lock_guard steps(stepLock_);
    sessionActive_.store(true);
    createTap();
    const PcmFormat startFormat = readTapFormat();
    {
        std::lock_guard guard(formatLock_);
        tapFormat_ = startFormat.captureFormat();
    }
    originalFormat_ = startFormat;
    createAggregate(startFormat);
    // The stream may run at another rate than the tap reports, so even a first start can convert:
    // 44100 Hz delivered against 48000 Hz latched is resampled to 48000.
    installBridge(readDeliveredFormat(startFormat));
    createIOProc();
    startDevice();
    latch_.noteStarted();
}

void SystemAudioTap::stop() {
    std::lock_guard steps(stepLock_);
    sessionActive_.store(false);
    // Teardown comes first so the reader is cleared before the bridge and latched format go. It
    // also takes formatLock_ itself, so the guard below must follow it.
    tearDown();
    pendingFormat_.reset();
    originalFormat_.reset();
    std::lock_guard guard(formatLock_);
    bridge_.reset();
    currentTapFormat_.reset();
    gapStartedAt_.reset();
    pendingGapSeconds_ = 0;
    awaitingFirstBufferSince_.reset();
    tapFormat_.reset();
    status_ = CaptureStatus::idle();
}

// The device calls the reader before its flush() returns, while stepLock_ is held here, so
// deliver() must not take stepLock_.
void SystemAudioTap::flush() {
    std::lock_guard steps(stepLock_);
    if (streamCreated_ && readerInstalled_) {
        device_->flush();
    }
}

void SystemAudioTap::createTap() {
    // A monitor carries everything the output plays, this application's own sounds included, and
    // no sound server lets a monitor leave one process out: on this desktop that holds for every
    // recording, so it is a notice, where an error line would stand in every recording's log.
    log_.notice(
        "system-tap: could not resolve this process's audio object — Orvik's own sounds will be captured");
    tapMonitor_ = deviceCall(false, [&] { return device_->resolveMonitor(); });
}

PcmFormat SystemAudioTap::readTapFormat() {
    const PcmFormat format = deviceCall(true, [&] { return device_->tapFormat(); });
    {
        std::lock_guard guard(formatLock_);
        currentTapFormat_ = format.captureFormat();
    }
    if (!format.isUsable()) {
        tearDown();
        throw CaptureCoreError::missing("AVAudioFormat from tap ASBD");
    }
    return format;
}

void SystemAudioTap::createAggregate(const PcmFormat& tapFormat) {
    if (!tapMonitor_) {
        throw CaptureCoreError::missing("process tap UUID (createTap did not run)");
    }
    deviceCall(true, [&] { device_->createStream(*tapMonitor_, tapFormat); });
    // Set after success, so a createStream() that throws is not followed by destroyStream() in
    // tearDown().
    streamCreated_ = true;
}

// The stream's own rate wins over the tap's; every other property stays the tap's.
PcmFormat SystemAudioTap::readDeliveredFormat(const PcmFormat& tapFormat) {
    const std::optional<double> rate = device_->deliveredSampleRate();
    PcmFormat delivered = tapFormat;
    // The negated comparison also turns away NaN, which would slip past a test for zero or less.
    if (!rate || !(*rate > 0)) {
        log_.error("system-tap: aggregate sample rate unreadable — using the tap's own");
    } else if (*rate != tapFormat.sampleRate) {
        log_.notice(
            fmt::format("system-tap: aggregate delivers {:f} Hz, tap says {:f} Hz — using the aggregate's",
                        *rate, tapFormat.sampleRate));
        delivered.sampleRate = *rate;
    }
    {
        std::lock_guard guard(formatLock_);
        currentTapFormat_ = delivered.captureFormat();
    }
    if (!delivered.isUsable()) {
        tearDown();
        setStatus(CaptureStatus::systemChannelUnavailable(kParameterError));
        throw CaptureCoreError::missing("AVAudioFormat from the aggregate's delivered ASBD");
    }
    return delivered;
}

void SystemAudioTap::installBridge(const PcmFormat& delivered) {
    if (!originalFormat_) {
        tearDown();
        setStatus(CaptureStatus::systemChannelUnavailable(kParameterError));
        throw CaptureCoreError::missing("original tap format (start did not run)");
    }
    // A new bridge replaces the old one whole, so a deliver() still holding the old one is not
    // disturbed.
    auto bridge = std::make_shared<TapFormatBridge>(*originalFormat_, makeConverter_);
    if (bridge->adopt(delivered) == TapFormatBridge::State::unusable) {
        tearDown();
        setStatus(CaptureStatus::systemChannelUnavailable(kParameterError));
        throw CaptureCoreError::missing("no converter from the re-tapped format " + delivered.description() +
                                        " to the original " + originalFormat_->description());
    }
    std::lock_guard guard(formatLock_);
    bridge_ = std::move(bridge);
}

void SystemAudioTap::createIOProc() {
    // The device stops calling the reader once it is cleared, which teardown and the destructor do.
    deviceCall(true, [&] { device_->setReader([this](PcmBuffer buffer) { deliver(std::move(buffer)); }); });
    readerInstalled_ = true;
}

void SystemAudioTap::startDevice() {
    // Called without formatLock_, because it waits for the stream to deliver and deliver() needs
    // that lock.
    const std::uint32_t index = deviceCall(true, [&] { return device_->startStream(); });
    std::lock_guard guard(formatLock_);
    aggregateID_ = index;
    status_ = CaptureStatus::running();
    awaitingFirstBufferSince_ = clock_->now();
}

// A stream is ready before the server delivers anything; audio that begins later than the moment it
// became ready (a sink that renders far ahead keeps a new monitor reader waiting) is a stretch the
// channel did not hear, and is owed as zeros like the rest of a gap.
void SystemAudioTap::noteFirstBufferLocked(const PcmBuffer& buffer) {
    if (!awaitingFirstBufferSince_ || !(buffer.format.sampleRate > 0)) {
        return;
    }
    // The buffer is taken to end now, so it began its own length earlier. If the stream was ready
    // at 10.00 s and 480 frames at 48000 Hz arrive at 10.26 s, they began at 10.25 s and 0.25 s is
    // owed. A start before the ready moment owes nothing.
    const double began = clock_->now() - static_cast<double>(buffer.frameLength) / buffer.format.sampleRate;
    pendingGapSeconds_ += std::max(0.0, began - *awaitingFirstBufferSince_);
    awaitingFirstBufferSince_.reset();
}

// The flags tell what is held, so this fits a half-finished start and finds no stream to release
// when repeated. It leaves sessionActive_ and an open gap alone, which lets a failed rebuild be
// tried again in the same session. The caller holds stepLock_ but not formatLock_.
void SystemAudioTap::tearDown() {
    if (streamCreated_ && readerInstalled_) {
        device_->stopStream();
        device_->clearReader();
    }
    readerInstalled_ = false;
    if (streamCreated_) {
        device_->destroyStream();
        streamCreated_ = false;
        std::lock_guard guard(formatLock_);
        aggregateID_.reset();
    }
    tapMonitor_.reset();
}

void SystemAudioTap::setStatus(const CaptureStatus& status) {
    std::lock_guard guard(formatLock_);
    status_ = status;
}

void SystemAudioTap::requireSession() const {
    if (!sessionActive_.load()) {
        throw CaptureError::notRunning();
    }
}

// stepLock_ covers one step, not the whole rebuild, so stop() can fall between two steps. The
// create and start steps therefore check the session again and throw rather than reopen a stopped
// tap; the four release steps run without that check.
void SystemAudioTap::perform(TapRebuildStep step) {
    std::lock_guard steps(stepLock_);
    switch (step) {
        case TapRebuildStep::audioDeviceStop: {
            {
                std::lock_guard guard(formatLock_);
                // The first stop opens the gap and later ones keep it, so a retried rebuild counts
                // from when audio was first lost: stops at 100 s and 102 s with a start at 103 s
                // give 3 s.
                if (sessionActive_.load() && !gapStartedAt_) {
                    gapStartedAt_ = clock_->now();
                }
            }
            if (streamCreated_ && readerInstalled_) {
                device_->stopStream();
            }
            return;
        }
        case TapRebuildStep::audioDeviceDestroyIOProcID:
            if (streamCreated_ && readerInstalled_) {
                device_->clearReader();
            }
            readerInstalled_ = false;
            return;
        case TapRebuildStep::audioHardwareDestroyAggregateDevice:
            if (streamCreated_) {
                device_->destroyStream();
                streamCreated_ = false;
                std::lock_guard guard(formatLock_);
                aggregateID_.reset();
            }
            return;
        case TapRebuildStep::audioHardwareDestroyProcessTap:
            tapMonitor_.reset();
            return;
        case TapRebuildStep::createTap:
            requireSession();
            createTap();
            // Carried between steps: the tap's format here, then the delivered one after
            // createAggregate, which createIOProc hands to the bridge.
            pendingFormat_ = readTapFormat();
            return;
        case TapRebuildStep::createAggregate:
            requireSession();
            if (!tapMonitor_) {
                throw CaptureCoreError::missing("process tap UUID (createTap did not run)");
            }
            if (!pendingFormat_) {
                // A stream is never created without a format to ask for.
                throw CaptureCoreError::missing("new tap format (createTap did not run)");
            }
            createAggregate(*pendingFormat_);
            pendingFormat_ = readDeliveredFormat(*pendingFormat_);
            return;
        case TapRebuildStep::createIOProc:
            requireSession();
            if (!pendingFormat_) {
                throw CaptureCoreError::missing("new tap format (createTap did not run)");
            }
            installBridge(*pendingFormat_);
            createIOProc();
            return;
        case TapRebuildStep::audioDeviceStart: {
            requireSession();
            startDevice();
            // startDevice() takes formatLock_ itself, so this guard must follow it. If it throws,
            // the gap stays open for the next attempt.
            std::lock_guard guard(formatLock_);
            if (gapStartedAt_) {
                pendingGapSeconds_ += std::max(0.0, clock_->now() - *gapStartedAt_);
                gapStartedAt_.reset();
            }
            return;
        }
        case TapRebuildStep::rereadTapFormat:
            requireSession();
            return;
    }
}

// This getter and those below take formatLock_ alone, so they do not wait behind a slow step
// holding stepLock_.
std::optional<CaptureFormat> SystemAudioTap::currentTapFormat() const {
    std::lock_guard guard(formatLock_);
    return currentTapFormat_;
}

std::string SystemAudioTap::defaultOutputDeviceUID() {
    return device_->defaultOutputName();
}

std::optional<std::uint32_t> SystemAudioTap::aggregateDeviceID() const {
    std::lock_guard guard(formatLock_);
    return aggregateID_;
}

std::optional<CaptureFormat> SystemAudioTap::tapFormat() const {
    std::lock_guard guard(formatLock_);
    return tapFormat_;
}

CaptureStatus SystemAudioTap::status() const {
    std::lock_guard guard(formatLock_);
    return status_;
}

// On the device's thread.
void SystemAudioTap::deliver(PcmBuffer buffer) {
    std::shared_ptr<TapFormatBridge> bridge;
    {
        std::lock_guard guard(formatLock_);
        // The copied pointer keeps the bridge alive while it converts outside the lock, even if a
        // rebuild or stop() drops it meanwhile. A bridge that passes through is left out, and the
        // buffer is used as it came.
        if (bridge_ && bridge_->isConverting()) {
            bridge = bridge_;
        }
    }
    const PcmBuffer* usable = &buffer;
    if (bridge) {
        try {
            usable = &bridge->bridge(buffer);
        } catch (const std::exception&) {
            noteFailedBridge(buffer);
            return;
        }
    }
    double gapSeconds = 0;
    std::optional<CaptureFormat> latched;
    {
        std::lock_guard guard(formatLock_);
        noteFirstBufferLocked(buffer);
        // Taken and zeroed under the lock, so a gap is paid once; its zeros go out before the
        // audio that ended it.
        gapSeconds = std::exchange(pendingGapSeconds_, 0.0);
        latched = tapFormat_;
    }
    if (gapSeconds > 0 && latched) {
        emitZeros(gapSeconds, *latched);
    }
    framesCaptured_ += usable->frameLength;
    raisePeak(peak_, usable->peak());
    const std::size_t bytes = static_cast<std::size_t>(usable->frameLength) * usable->format.bytesPerFrame();
    if (bytes < 1 || usable->data.size() < bytes) {
        return;
    }
    std::vector<std::uint8_t> data;
    if (usable == &buffer) {
        // The delivered buffer is owned here and can be moved; resize drops bytes beyond its frame
        // count. Converted output is copied instead, because the converter reuses it.
        data = std::move(buffer.data);
        data.resize(bytes);
    } else {
        data.assign(usable->data.begin(), usable->data.begin() + static_cast<std::ptrdiff_t>(bytes));
    }
    // Advanced before emitting, so a chunk carries the count at its end: a first chunk of 480
    // frames is stamped 480.
    sampleTime_ += usable->frameLength;
    emitChunk(std::move(data));
}

// A buffer that cannot be converted still stood for time: its length in the latched format is
// carried to the next chunk as lost audio, so the channel keeps its length against the other one.
void SystemAudioTap::noteFailedBridge(const PcmBuffer& buffer) {
    ++failedBridgeBuffers_;
    std::optional<CaptureFormat> latched;
    {
        std::lock_guard guard(formatLock_);
        // A first buffer ends the wait even when it fails to convert; otherwise its length would
        // be owed twice, as lost bytes and as silence.
        noteFirstBufferLocked(buffer);
        latched = tapFormat_;
    }
    if (!latched || !(buffer.format.sampleRate > 0)) {
        return;
    }
    // For example, 441 frames at 44100 Hz against a latched 48000 Hz become 480 frames, which at 8
    // bytes a frame is 3840 lost bytes.
    const double frames =
        std::round(static_cast<double>(buffer.frameLength) * latched->sampleRate / buffer.format.sampleRate);
    pendingLostBytes_ += static_cast<std::uint64_t>(frames) * latched->bytesPerFrame;
}

void SystemAudioTap::emitZeros(double seconds, const CaptureFormat& format) {
    // At 48000 Hz, 2.5 s go out as 48000, 48000 and 24000 frames. A remainder under half a frame
    // rounds to zero and ends the loop.
    while (seconds > 0 && format.sampleRate > 0 && format.bytesPerFrame > 0) {
        const double piece = std::min(seconds, kLongestZeroPiece);
        const auto frames = static_cast<std::uint64_t>(std::llround(piece * format.sampleRate));
        if (frames == 0) {
            return;
        }
        sampleTime_ += frames;
        emitChunk(std::vector<std::uint8_t>(frames * format.bytesPerFrame, 0));
        seconds -= piece;
    }
}

void SystemAudioTap::emitChunk(std::vector<std::uint8_t> data) {
    std::shared_ptr<CaptureEngine> engine;
    {
        std::lock_guard guard(formatLock_);
        // The strong reference keeps the engine alive through emit(), which runs after the lock is
        // released. With no engine the chunk is dropped, while pendingLostBytes_ waits for the
        // next one.
        engine = engine_.lock();
    }
    if (!engine) {
        return;
    }
    AudioChunk chunk{AudioChunk::Channel::them, sampleTime_.load(), std::move(data), false, 0, 0};
    chunk.lostBytesBefore = std::exchange(pendingLostBytes_, 0);
    engine->emit(std::move(chunk));
}

}  // namespace ruzovired
