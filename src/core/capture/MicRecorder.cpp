/*
 * Turns microphone buffers into chunks of one fixed format and keeps the channel's timeline
 * running while the input is away. start() selects a source, fixes the format and registers the
 * handlers. Tap buffers then pass through handleBuffer to emitLocked, while a configuration change
 * or failed conversion refuses further buffers and sets a due time, which tick() turns into
 * reattach(). engineLock_ serialises the calls on the input, lock_ guards the state shared with
 * the tap and ticker; where both are held, engineLock_ is taken first. Statuses are published with
 * neither lock held.
 */
#include "capture/MicRecorder.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "capture/CaptureCoreError.h"
#include "capture/CaptureEngine.h"
#include "capture/DefaultInputListening.h"
#include "capture/InputDeviceEnumerating.h"
#include "capture/MicConfigurationChangeListening.h"
#include "capture/MicInputEngine.h"
#include "capture/encoding/SwrMicFormatConverter.h"
#include "capture/pulse/PulseDefaultInputListener.h"
#include "capture/pulse/PulseInputDevices.h"
#include "capture/pulse/PulseMicConfigurationChangeListener.h"
#include "capture/pulse/PulseMicInput.h"
#include "diagnostics/LogEvent.h"
#include "diagnostics/RuzoviredEventLog.h"
#include "support/HealthTickScheduler.h"
#include "support/QueueTickScheduler.h"

namespace ruzovired {
namespace {

constexpr double kMicTickerLeewaySeconds = 0.02;

}  // namespace

MicRecorder::MicRecorder(std::weak_ptr<CaptureEngine> engine, Collaborators collaborators)
    : parts_(std::move(collaborators)), parent_(std::move(engine)) {}

MicRecorder::~MicRecorder() = default;

std::shared_ptr<MicRecorder> MicRecorder::makeSystem(std::weak_ptr<CaptureEngine> engine,
                                                     PreferredInputDeviceUID preferredInputDeviceUID,
                                                     std::shared_ptr<RuzoviredEventLog> eventLog,
                                                     std::optional<std::string> serverAddress) {
    // The change listener is built on this same input object, so it must be the one the recorder
    // drives.
    auto input = std::make_shared<PulseMicInput>(serverAddress);
    Collaborators parts{
        input,
        std::make_shared<PulseMicConfigurationChangeListener>(input),
        std::make_shared<SystemCaptureClock>(),
        std::make_shared<QueueTickScheduler>("ai.brenvale.ruzovired.mic-reattach", kMicTickerLeewaySeconds),
        [](const PcmFormat& from, const PcmFormat& to) -> std::unique_ptr<MicFormatConverting> {
            return SwrMicFormatConverter::make(from, to);
        },
        std::move(preferredInputDeviceUID),
        std::make_shared<PulseInputDevices>(serverAddress),
        std::make_shared<PulseDefaultInputListener>(serverAddress),
        std::move(eventLog),
    };
    return std::make_shared<MicRecorder>(std::move(engine), std::move(parts));
}

void MicRecorder::attach(std::weak_ptr<CaptureEngine> engine) {
    std::lock_guard guard(lock_);
    parent_ = std::move(engine);
}

void MicRecorder::observeStatus(StatusObserver observer) {
    std::lock_guard guard(lock_);
    statusObserver_ = std::move(observer);
}

// Device selection. Returns whether a device was selected on the input during this call.
bool MicRecorder::selectPreferredInputLocked() {
    const auto devices = parts_.inputDevices->inputDevices();
    const auto fallbackAt =
        std::find_if(devices.begin(), devices.end(), [](const auto& d) { return d.isDefault; });
    const std::optional<InputDevice> fallback =
        fallbackAt != devices.end() ? std::optional<InputDevice>(*fallbackAt) : std::nullopt;
    // Asked anew on every selection, so a changed preference takes effect at the next start or
    // re-attach.
    const auto preferredUID =
        parts_.preferredInputDeviceUID ? parts_.preferredInputDeviceUID() : std::nullopt;
    const auto preferred = InputDevice::resolve(preferredUID, devices);

    std::optional<InputDevice> opened;
    bool selected = false;
    bool settled = false;
    // Ids are compared, not uids: a device that left as 4 and came back as 7 no longer matches and
    // is selected again.
    if (preferred && selectedInputID_ == preferred->id) {
        opened = preferred;
        settled = true;
    } else if (preferred) {
        try {
            parts_.input->setInputDevice(preferred->id);
            selectedInputID_ = preferred->id;
            opened = preferred;
            selected = true;
            settled = true;
        } catch (const std::exception& error) {
            log_.error(fmt::format("mic: could not select {} ({}), using the default: {}",
                                   SystemLog::privateText(preferred->name), preferred->uid, error.what()));
        }
    } else if (preferredUID) {
        log_.notice(fmt::format("mic: chosen input {} is not connected, using the default", *preferredUID));
    }
    if (!settled) {
        if (preferredUID && !selectedInputID_) {
            // The input still follows the server's default.
            opened = fallback;
        } else {
            // Reached without a preference, or when an earlier selection still binds the input to
            // another device, so the default has to be selected by its id.
            selected = selectFallback(fallback, opened);
        }
    }
    std::lock_guard guard(lock_);
    openedInputDevice_ = opened;
    return selected;
}

// Returns true only when the input accepted a new device. `opened` stays empty when an earlier
// selection remains in force but the default is missing or refused, because the input is then not
// on the default.
bool MicRecorder::selectFallback(const std::optional<InputDevice>& fallback,
                                 std::optional<InputDevice>& opened) {
    opened.reset();
    if (!fallback) {
        if (selectedInputID_) {
            log_.error("mic: no default input to fall back to; the last selected input stays");
        }
        return false;
    }
    if (selectedInputID_ == fallback->id) {
        opened = fallback;
        return false;
    }
    try {
        parts_.input->setInputDevice(fallback->id);
        selectedInputID_ = fallback->id;
        opened = fallback;
        return true;
    } catch (const std::exception& error) {
        log_.error(fmt::format("mic: could not select the default input: {}", error.what()));
        if (!selectedInputID_) {
            opened = fallback;
        }
        return false;
    }
}

void MicRecorder::installTapLocked(std::optional<PcmFormat> format) {
    // The input keeps this block and the recorder owns the input, so a strong pointer here would
    // keep both alive in a cycle.
    parts_.input->installTap(format, [weak = weak_from_this()](PcmBuffer buffer) {
        if (auto self = weak.lock()) {
            self->handleBuffer(std::move(buffer));
        }
    });
}

void MicRecorder::start() {
    std::unique_lock engine(engineLock_);
    const bool selected = selectPreferredInputLocked();
    const PcmFormat format = parts_.input->currentInputFormat();
    if (!format.isUsable()) {
        throw CaptureCoreError::missing("usable mic input format (mic permission denied or no device?)");
    }
    {
        std::lock_guard guard(lock_);
        // Fixed here for the whole recording; reattachLocked() reads originalFormat_ but does not
        // replace it.
        captureFormat_ = format.captureFormat();
        originalFormat_ = format;
        converter_.reset();
        converterInput_.reset();
        // Buffers that arrive before started_ is set below are still refused, because
        // handleBufferLocked() requires both flags.
        acceptingBuffers_ = true;
    }
    // After a new selection the tap takes the input's own format. Should its buffers differ from
    // originalFormat_, handleBufferLocked() converts them.
    installTapLocked(selected ? std::nullopt : std::optional<PcmFormat>(format));
    parts_.input->start();
    engine.unlock();
    {
        std::lock_guard guard(lock_);
        started_ = true;
        outage_ = false;
        reattachDueAt_.reset();
        lastStatus_ = CaptureStatus::running();
    }
    startHandlers();
    publish({CaptureStatus::running()});
}

void MicRecorder::startHandlers() {
    const std::weak_ptr<MicRecorder> weak = weak_from_this();
    parts_.changes->startListening([weak] {
        if (auto self = weak.lock()) {
            self->noteConfigurationChange();
        }
    });
    parts_.defaultInput->startListening([weak] {
        auto self = weak.lock();
        // A chosen device stays chosen whatever the server's default becomes.
        if (self && !(self->parts_.preferredInputDeviceUID && self->parts_.preferredInputDeviceUID())) {
            self->noteConfigurationChange();
        }
    });
    parts_.ticker->start(tickSeconds, [weak] {
        if (auto self = weak.lock()) {
            self->tick();
        }
    });
}

void MicRecorder::stop() {
    {
        // State is cleared first, so a handler already on its way finds started_ false and does
        // nothing. Queued statuses are dropped too, or the first tick after a restart would
        // publish them.
        std::lock_guard guard(lock_);
        started_ = false;
        acceptingBuffers_ = false;
        reattachDueAt_.reset();
        pendingStatuses_.clear();
    }
    // No lock is held here, so a callback that is still running can take the locks it needs and
    // finish.
    parts_.changes->stopListening();
    parts_.defaultInput->stopListening();
    parts_.ticker->stop();
    // Waits for a re-attach in progress, so the tap and stream it may have set up are taken down
    // here as well.
    std::lock_guard engine(engineLock_);
    parts_.input->removeTap();
    parts_.input->stop();
}

void MicRecorder::flush() {
    // The tap only needs lock_, so buffers can be handled while engineLock_ is held. Call this
    // before stop(), after which the flushed buffers would be refused.
    std::lock_guard engine(engineLock_);
    parts_.input->flush();
}

// A failed conversion takes the microphone away until it re-attaches, so it is logged once per
// outage, after the lock is given back.
void MicRecorder::handleBuffer(PcmBuffer buffer) {
    std::optional<std::string> conversionFailure;
    {
        std::lock_guard guard(lock_);
        conversionFailure = handleBufferLocked(buffer);
    }
    if (conversionFailure) {
        log_.error(
            "mic: the input's buffers could not be converted to the recording's format, the "
            "microphone is unavailable until it re-attaches: " +
            *conversionFailure);
    }
}

std::optional<std::string> MicRecorder::handleBufferLocked(PcmBuffer& buffer) {
    if (!started_ || !acceptingBuffers_ || !originalFormat_) {
        return std::nullopt;
    }
    // Measured on the unconverted buffer, since conversion may change the frame count: 480 frames
    // at 48000 Hz last 0.01 s.
    const double rawSeconds = buffer.format.sampleRate > 0
                                  ? static_cast<double>(buffer.frameLength) / buffer.format.sampleRate
                                  : 0.0;
    const PcmBuffer* usable = &buffer;
    if (buffer.format != *originalFormat_) {
        // The converter is kept while the input format stays the same and rebuilt when a buffer
        // arrives in another one.
        if (!converter_ || !converterInput_ || *converterInput_ != buffer.format) {
            converter_ =
                parts_.makeConverter ? parts_.makeConverter(buffer.format, *originalFormat_) : nullptr;
            converterInput_ = converter_ ? std::optional<PcmFormat>(buffer.format) : std::nullopt;
        }
        if (!converter_) {
            // Without a converter there is no error text to return, so this case reaches the
            // observer as a status but is not logged.
            markUnavailableFromTapLocked();
            return std::nullopt;
        }
        try {
            usable = &converter_->convert(buffer);
        } catch (const std::exception& error) {
            markUnavailableFromTapLocked();
            return std::string(error.what());
        }
    }
    if (outage_) {
        // The buffer's audio began rawSeconds ago, so silence may only reach that point. With an
        // outage from 10.0 and a 0.01 s buffer arriving at 12.01, the fill ends at 12.00. If a
        // tick has already filled past it, nothing is added.
        fillGapLocked(parts_.clock->now() - rawSeconds);
        outage_ = false;
    }
    emitLocked(*usable, usable == &buffer ? &buffer : nullptr);
    return std::nullopt;
}

// Runs under lock_ including the call to emit, so captured chunks and silence from the ticker
// leave in sampleTime_ order. The engine must therefore not call back into a method that takes
// lock_.
void MicRecorder::emitLocked(const PcmBuffer& buffer, PcmBuffer* movable) {
    framesCaptured_ += buffer.frameLength;
    peak_ = std::max(peak_, buffer.peak());
    const std::size_t bytes = static_cast<std::size_t>(buffer.frameLength) * buffer.format.bytesPerFrame();
    // A buffer with less data than its frame count promises is counted above but neither emitted
    // nor added to the timeline.
    if (bytes == 0 || buffer.data.size() < bytes) {
        return;
    }
    std::vector<std::uint8_t> data;
    // The tap's own buffer can give up its storage; a converted one is only held by reference and
    // is copied.
    if (movable != nullptr) {
        data = std::move(movable->data);
        data.resize(bytes);
    } else {
        data.assign(buffer.data.begin(), buffer.data.begin() + static_cast<std::ptrdiff_t>(bytes));
    }
    // Advanced before the chunk is built, so a chunk carries the position of its end: the first
    // one of 480 frames carries 480. It advances even if the engine is gone.
    sampleTime_ += buffer.frameLength;
    if (auto engine = parent_.lock()) {
        engine->emit(AudioChunk{AudioChunk::Channel::me, sampleTime_, std::move(data), false, 0, 0});
    }
}

void MicRecorder::fillGapLocked(double now) {
    if (!outage_ || !originalFormat_ || !(now > filledUntil_)) {
        return;
    }
    const double rate = originalFormat_->sampleRate;
    // Rounded down to whole frames: at 44100 Hz a gap of 0.25001 s gives 11025 frames,
    // filledUntil_ moves by 0.25 s and 0.00001 s remains.
    const auto frames = static_cast<std::uint64_t>(std::floor(rate * (now - filledUntil_)));
    if (frames == 0) {
        return;
    }
    // The fraction of a frame left over carries into the next fill.
    filledUntil_ += static_cast<double>(frames) / rate;
    sampleTime_ += frames;
    silenceFramesFilled_ += frames;
    if (auto engine = parent_.lock()) {
        std::vector<std::uint8_t> zeros(frames * originalFormat_->bytesPerFrame(), 0);
        engine->emit(AudioChunk{AudioChunk::Channel::me, sampleTime_, std::move(zeros), true, 0, 0});
    }
}

// Called under lock_, where no observer may run, so the status is queued for the next tick. It
// sets the due time itself, because a failed conversion need not be followed by a configuration
// change.
void MicRecorder::markUnavailableFromTapLocked() {
    const double now = parts_.clock->now();
    acceptingBuffers_ = false;
    // An outage already under way keeps its filledUntil_; moving it to now would lose the silence
    // still owed.
    if (!outage_) {
        outage_ = true;
        filledUntil_ = now;
    }
    reattachDueAt_ = now + debounceSeconds;
    lastStatus_ = CaptureStatus::microphoneUnavailable();
    pendingStatuses_.push_back(CaptureStatus::microphoneUnavailable());
}

void MicRecorder::noteConfigurationChange() {
    const double now = parts_.clock->now();
    CaptureStatus previous = CaptureStatus::idle();
    {
        std::lock_guard guard(lock_);
        if (!started_) {
            return;
        }
        acceptingBuffers_ = false;
        if (!outage_) {
            outage_ = true;
            filledUntil_ = now;
        }
        // Each change pushes the due time back: changes at 10.0 and 10.3 lead to a single
        // re-attach, on the first tick at or after 10.8.
        reattachDueAt_ = now + debounceSeconds;
        previous = std::exchange(lastStatus_, CaptureStatus::reattachingMicrophone());
    }
    if (previous == CaptureStatus::reattachingMicrophone()) {
        return;  // only the due time moved
    }
    if (parts_.eventLog) {
        parts_.eventLog->record(LogEvent::deviceChanged(LogEvent::DeviceKind::input));
    }
    publish({CaptureStatus::reattachingMicrophone()});
}

void MicRecorder::tick() {
    const double now = parts_.clock->now();
    Statuses taken;
    bool reattachDue = false;
    {
        std::lock_guard guard(lock_);
        if (!started_) {
            return;
        }
        // Taken now and published before reattach(), so an observer sees microphoneUnavailable
        // ahead of the running that may follow.
        taken = std::exchange(pendingStatuses_, {});
        fillGapLocked(now);
        if (reattachDueAt_ && now >= *reattachDueAt_) {
            // Cleared before the re-attach begins, so that a value found there afterwards can only
            // come from a newer change.
            reattachDueAt_.reset();
            reattachDue = true;
        }
    }
    publish(taken);
    if (reattachDue) {
        reattach();
    }
}

void MicRecorder::reattach() {
    Statuses statuses;
    {
        // Released before publish(), so the observer does not run while the input is locked.
        std::lock_guard engine(engineLock_);
        statuses = reattachLocked();
    }
    publish(statuses);
}

MicRecorder::Statuses MicRecorder::reattachLocked() {
    std::optional<PcmFormat> original;
    {
        std::lock_guard guard(lock_);
        if (!started_) {
            return {};
        }
        original = originalFormat_;
    }
    parts_.input->stop();
    parts_.input->removeTap();
    // The result is not needed, since the tap below is installed without a format in either case.
    selectPreferredInputLocked();
    const PcmFormat format = parts_.input->currentInputFormat();
    if (!original || !format.isUsable()) {
        return markUnavailable();
    }
    std::unique_ptr<MicFormatConverting> converter;
    // If no converter can be made, the re-attach still goes on and handleBufferLocked() tries
    // again with the first buffer's actual format.
    if (format != *original && parts_.makeConverter) {
        converter = parts_.makeConverter(format, *original);
    }
    {
        std::lock_guard guard(lock_);
        // Must come before the move on the next line, which leaves `converter` null.
        converterInput_ = converter ? std::optional<PcmFormat>(format) : std::nullopt;
        converter_ = std::move(converter);
        if (!started_) {
            return {};
        }
    }
    installTapLocked(std::nullopt);
    try {
        parts_.input->start();
    } catch (const std::exception&) {
        return markUnavailable();
    }
    std::unique_lock guard(lock_);
    // stop() clears started_ without waiting for engineLock_, so it can do so while the input is
    // starting. The input is then shut down again and no status is reported.
    if (!started_) {
        guard.unlock();
        parts_.input->removeTap();
        parts_.input->stop();
        return {};
    }
    if (reattachDueAt_) {
        return {};  // a newer change owes its own re-attach; buffers stay refused until then
    }
    // outage_ stays set on purpose: ticks go on filling silence until the first accepted buffer
    // closes the gap exactly where its audio begins.
    acceptingBuffers_ = true;
    ++reattachCount_;
    lastStatus_ = CaptureStatus::running();
    return {CaptureStatus::running()};
}

// Used when a re-attach finds no usable format or the input does not start. It sets no due time of
// its own, so the next attempt comes with the next configuration change.
MicRecorder::Statuses MicRecorder::markUnavailable() {
    const double now = parts_.clock->now();
    std::lock_guard guard(lock_);
    if (!started_) {
        return {};
    }
    acceptingBuffers_ = false;
    if (!outage_) {
        outage_ = true;
        filledUntil_ = now;
    }
    lastStatus_ = CaptureStatus::microphoneUnavailable();
    return {CaptureStatus::microphoneUnavailable()};
}

void MicRecorder::publish(const Statuses& statuses) {
    if (statuses.empty()) {
        return;
    }
    StatusObserver observer;
    {
        std::lock_guard guard(lock_);
        // Copied under lock_ and called outside it, because lock_ is not recursive and an observer
        // calling lastStatus() would otherwise deadlock.
        observer = statusObserver_;
    }
    if (!observer) {
        return;
    }
    for (const auto& status : statuses) {
        observer(status);
    }
}

// Counts frames after conversion to the first format; filled silence is counted separately.
std::uint64_t MicRecorder::framesCaptured() const {
    std::lock_guard guard(lock_);
    return framesCaptured_;
}

std::uint64_t MicRecorder::silenceFramesFilled() const {
    std::lock_guard guard(lock_);
    return silenceFramesFilled_;
}

// The highest peak since the recorder was created; it does not decay.
float MicRecorder::peak() const {
    std::lock_guard guard(lock_);
    return peak_;
}

CaptureStatus MicRecorder::lastStatus() const {
    std::lock_guard guard(lock_);
    return lastStatus_;
}

// Counts only re-attaches that ended in running, not failed ones or those overtaken by a newer
// change.
int MicRecorder::reattachCount() const {
    std::lock_guard guard(lock_);
    return reattachCount_;
}

// Empty when the last selection could not tell which device the input is on.
std::optional<InputDevice> MicRecorder::openedInputDevice() const {
    std::lock_guard guard(lock_);
    return openedInputDevice_;
}

std::optional<CaptureFormat> MicRecorder::captureFormat() const {
    std::lock_guard guard(lock_);
    return captureFormat_;
}

}  // namespace ruzovired
