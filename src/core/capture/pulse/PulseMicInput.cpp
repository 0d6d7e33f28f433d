/*
 * Records from one source into a batch that is handed to the tap as buffers. start() picks the
 * source, openStream() connects it, and the state callback completes the Reply that start() waits
 * on. From then on a readable event sets up pacing, and read passes move fragments through batch_
 * to tap_. Callers and stream callbacks share this state under the connection's loop lock, and
 * dropStreamLocked() is where a stream is flushed and released.
 */
#include "capture/pulse/PulseMicInput.h"

#include <pulse/context.h>
#include <pulse/error.h>

#include <string>
#include <utility>

#include "capture/CaptureCoreError.h"
#include "capture/pulse/PulseQueries.h"
#include "capture/pulse/PulseStreamSupport.h"

namespace ruzovired {
namespace {

constexpr const char* kStreamName = "orvik-companion-microphone";
constexpr const char* kConnectCall = "pa_stream_connect_record";

}  // namespace

PcmFormat PulseMicInput::streamFormat() {
    return PcmFormat{PcmFormat::SampleFormat::float32, 48000, 1};
}

PulseMicInput::PulseMicInput(std::optional<std::string> serverAddress)
    : connection_("mic-input", std::move(serverAddress)) {}

PulseMicInput::~PulseMicInput() {
    std::lock_guard loop(connection_);
    // Cleared before the stream is dropped, because dropping it flushes the batch; with no tap,
    // what is left is discarded.
    changeHandler_ = nullptr;
    tap_ = nullptr;
    dropStreamLocked();
}

std::optional<std::string> PulseMicInput::usableSourceName() {
    std::optional<std::uint32_t> selected;
    {
        std::lock_guard loop(connection_);
        selected = selectedIndex_;
    }
    try {
        if (selected) {
            const auto source = pulse::sourceByIndex(connection_, *selected);
            // A chosen source that has gone or is a monitor does not fall back to the default.
            if (!source || source->isMonitor()) {
                return std::nullopt;
            }
            return source->name;
        }
        const auto defaults = pulse::serverDefaults(connection_);
        for (const auto& source : pulse::sources(connection_)) {
            if (source.name == defaults.defaultSourceName) {
                return source.isMonitor() ? std::nullopt : std::optional<std::string>(source.name);
            }
        }
    } catch (const CaptureCoreError&) {
        // An unreachable server offers no usable source.
    }
    return std::nullopt;
}

PcmFormat PulseMicInput::currentInputFormat() {
    // A default-made PcmFormat stands for no usable source. Otherwise the answer is
    // streamFormat(), even when installTap() asked for another format.
    return usableSourceName() ? streamFormat() : PcmFormat{};
}

void PulseMicInput::installTap(std::optional<PcmFormat> format, TapBlock block) {
    std::lock_guard loop(connection_);
    // A format that cannot be represented is dropped without an error, and openStream() then uses
    // streamFormat(). A running stream keeps the format it was opened with; the new one counts
    // from the next start().
    requestedFormat_ = format && pulse::representable(*format) ? format : std::nullopt;
    tap_ = std::move(block);
}

void PulseMicInput::removeTap() {
    std::lock_guard loop(connection_);
    tap_ = nullptr;
}

void PulseMicInput::openStream(const std::string& source, PulseConnection::Reply& ready) {
    std::lock_guard loop(connection_);
    dropStreamLocked();
    if (connection_.context() == nullptr) {
        throw CaptureCoreError::soundServer(kConnectCall, PA_ERR_CONNECTIONTERMINATED);
    }
    deliveredFormat_ = requestedFormat_.value_or(streamFormat());
    batch_.emplace(deliveredFormat_, pulse::fragmentFrames(deliveredFormat_));
    stream_ = pulse::newRecordStream(connection_.context(), kStreamName, deliveredFormat_);
    if (stream_ == nullptr) {
        throw CaptureCoreError::soundServer("pa_stream_new", connection_.lastError());
    }
    // The callbacks and connecting_ are set before the connect call, so the state changes it sets
    // off find them in place.
    pa_stream_set_state_callback(stream_, streamStateChanged, this);
    pa_stream_set_read_callback(stream_, streamReadable, this);
    pa_stream_set_moved_callback(stream_, streamMoved, this);
    pa_stream_set_suspended_callback(stream_, streamSuspended, this);
    connecting_ = &ready;
    if (pulse::connectRecordStream(stream_, source.c_str(), deliveredFormat_) < 0) {
        // Read before the stream is dropped, since further library calls could replace the
        // context's last error.
        const int error = connection_.lastError();
        connecting_ = nullptr;
        dropStreamLocked();
        throw CaptureCoreError::soundServer(kConnectCall, error);
    }
}

void PulseMicInput::start() {
    const auto source = usableSourceName();
    if (!source) {
        throw CaptureCoreError::soundServer(kConnectCall, PA_ERR_NOENTITY);
    }
    PulseConnection::Reply ready(connection_);
    openStream(*source, ready);
    connection_.waitFor(ready);
    std::lock_guard loop(connection_);
    // After a timeout the pointer is still set, but the Reply ends with this function, so a later
    // state callback must not find it.
    connecting_ = nullptr;
    if (stream_ == nullptr || pa_stream_get_state(stream_) != PA_STREAM_READY) {
        // A completed reply without a ready stream means the connection failed, and the server's
        // error tells why; an incomplete one means the wait ran out.
        const int error = ready.isComplete() ? connection_.lastError() : PA_ERR_TIMEOUT;
        dropStreamLocked();
        throw CaptureCoreError::soundServer(kConnectCall, error);
    }
}

void PulseMicInput::stop() {
    // Comes before the lock is taken, because the loop thread needs that lock to take in what is
    // queued. Dropping the stream then flushes the result to the tap.
    connection_.catchUp();
    std::lock_guard loop(connection_);
    dropStreamLocked();
}

void PulseMicInput::flush() {
    connection_.catchUp();
    std::lock_guard loop(connection_);
    flushLocked();
}

void PulseMicInput::setInputDevice(std::uint32_t id) {
    const std::string call = "select input device " + std::to_string(id);
    std::optional<pulse::SourceEntry> source;
    try {
        source = pulse::sourceByIndex(connection_, id);
    } catch (const CaptureCoreError& error) {
        throw CaptureCoreError::soundServer(call, error.status());
    }
    if (!source) {
        throw CaptureCoreError::soundServer(call, PA_ERR_NOENTITY);
    }
    if (source->isMonitor()) {
        throw CaptureCoreError::soundServer(call, PA_ERR_NOTSUPPORTED);
    }
    std::lock_guard loop(connection_);
    // Stored only after the checks, so a refused id leaves the earlier choice in force. A running
    // stream is not moved; the next start() uses the new id.
    selectedIndex_ = id;
}

void PulseMicInput::setConfigurationChangeHandler(std::function<void()> handler) {
    std::lock_guard loop(connection_);
    changeHandler_ = std::move(handler);
}

void PulseMicInput::reportChangeLocked() {
    flushLocked();  // what came before the change belongs before it
    if (changeHandler_) {
        changeHandler_();
    }
}

// The handler looks at tap_ for each buffer, so a tap that was replaced or removed counts from the
// next one; without a tap the buffer is dropped.
FragmentBatch::Handler PulseMicInput::toTap() {
    return [this](PcmBuffer buffer) {
        if (tap_) {
            tap_(std::move(buffer));
        }
    };
}

void PulseMicInput::flushLocked() {
    if (batch_) {
        pulse::readAndFlush(stream_, *batch_, toTap());
    }
}

void PulseMicInput::dropStreamLocked() {
    // The flush reads from the stream into the batch, so it has to come while both still exist.
    flushLocked();
    batch_.reset();
    pulse::releaseStream(stream_);
    stream_ = nullptr;
    connection_.stopPacing();
}

void PulseMicInput::streamStateChanged(pa_stream* stream, void* userdata) {
    auto* self = static_cast<PulseMicInput*>(userdata);
    if (stream != self->stream_) {
        return;
    }
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state != PA_STREAM_READY && state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED) {
        return;
    }
    if (self->connecting_ != nullptr) {
        // The first outcome, good or bad, belongs to start(), which checks the stream's state
        // itself. Taking the pointer out here means that a later failure is reported as a change
        // instead.
        std::exchange(self->connecting_, nullptr)->complete();
        return;
    }
    if (state != PA_STREAM_READY) {
        self->reportChangeLocked();
    }
}

void PulseMicInput::streamReadable(pa_stream* stream, std::size_t /*bytes*/, void* userdata) {
    auto* self = static_cast<PulseMicInput*>(userdata);
    // Nothing is read here; that is left to the read pass. Further events while pacing is on leave
    // the first reader in place.
    if (stream == self->stream_ && self->batch_) {
        self->connection_.pace([self] { self->readPassLocked(); });
    }
}

void PulseMicInput::readPassLocked() {
    if (batch_ && stream_ != nullptr) {
        pulse::readFragments(stream_, *batch_, toTap());
        pulse::paceToFragment(connection_, *batch_);
    }
}

void PulseMicInput::streamMoved(pa_stream* stream, void* userdata) {
    auto* self = static_cast<PulseMicInput*>(userdata);
    if (stream == self->stream_) {
        self->reportChangeLocked();
    }
}

void PulseMicInput::streamSuspended(pa_stream* stream, void* userdata) {
    auto* self = static_cast<PulseMicInput*>(userdata);
    // The library calls this on resuming too, when the query gives 0, and a negative result is an
    // error; just a suspension is reported.
    if (stream == self->stream_ && pa_stream_is_suspended(stream) > 0) {
        self->reportChangeLocked();
    }
}

}  // namespace ruzovired
