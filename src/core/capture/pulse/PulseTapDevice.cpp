/*
 * Records what the default output plays, through that sink's monitor source, and hands it to a
 * reader as PCM buffers. resolveMonitor finds the source, createStream prepares a stream,
 * setReader attaches the consumer, and startStream connects and waits until the stream is ready.
 * From then on the read callback asks the connection for paced passes, and each pass reads the
 * stream and sets the time of the next. The stream, batch, reader and pending connect are shared
 * with the loop thread under the connection's loop lock, which the methods ending in Locked expect
 * to be held.
 */
#include "capture/pulse/PulseTapDevice.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/operation.h>

#include <utility>

#include "capture/CaptureCoreError.h"
#include "capture/pulse/PulseQueries.h"
#include "capture/pulse/PulseStreamSupport.h"

namespace ruzovired {
namespace {

constexpr const char* kTapStreamName = "orvik-companion-system-tap";
constexpr const char* kTapConnectCall = "pa_stream_connect_record";

}  // namespace

PulseTapDevice::PulseTapDevice(std::optional<std::string> serverAddress)
    : connection_("system-tap.io", std::move(serverAddress)) {}

// The reader is cleared before the stream is dropped, because dropping flushes: the last frames
// are discarded instead of reaching a reader whose owner may be going away.
PulseTapDevice::~PulseTapDevice() {
    std::lock_guard loop(connection_);
    reader_ = nullptr;
    dropStreamLocked();
}

std::string PulseTapDevice::defaultOutputName() {
    std::string name;
    try {
        name = pulse::serverDefaults(connection_).defaultSinkName;
    } catch (const CaptureCoreError& error) {
        // Keeps the status but replaces the client call's name with the operation the caller asked
        // for.
        throw CaptureCoreError::soundServer("read default output device", error.status());
    }
    if (name.empty()) {
        throw CaptureCoreError::soundServer("read default output device", PA_ERR_NOENTITY);
    }
    return name;
}

// Takes two round trips. If the default sink disappears between them, the second throws; both
// returned names come from the same sink entry.
TapDevice::Monitor PulseTapDevice::resolveMonitor() {
    const std::string output = pulse::serverDefaults(connection_).defaultSinkName;
    if (output.empty()) {
        throw CaptureCoreError::soundServer("pa_context_get_server_info", PA_ERR_NOENTITY);
    }
    const pulse::SinkEntry sink = pulse::sinkByName(connection_, output);
    if (sink.monitorSourceName.empty()) {
        throw CaptureCoreError::soundServer("pa_context_get_sink_info_by_name", PA_ERR_NOENTITY);
    }
    return Monitor{sink.name, sink.monitorSourceName};
}

// Fixed whatever the sink's own format is; the server converts to what the stream asks for.
PcmFormat PulseTapDevice::tapFormat() {
    return PcmFormat{PcmFormat::SampleFormat::float32, 48000, 1};
}

void PulseTapDevice::createStream(const Monitor& monitor, const PcmFormat& format) {
    if (!pulse::representable(format)) {
        throw CaptureCoreError::soundServer("pa_stream_new", PA_ERR_INVALID);
    }
    // Connecting happens before the loop lock is taken, so the connection can fall over in
    // between; that is why the context is tested again under the lock.
    connection_.ensureConnected();
    std::lock_guard loop(connection_);
    // An earlier stream is flushed to its reader and released first, so at most one exists at a
    // time.
    dropStreamLocked();
    if (connection_.context() == nullptr) {
        throw CaptureCoreError::soundServer("pa_stream_new", PA_ERR_CONNECTIONTERMINATED);
    }
    stream_ = pulse::newRecordStream(connection_.context(), kTapStreamName, format);
    if (stream_ == nullptr) {
        throw CaptureCoreError::soundServer("pa_stream_new", connection_.lastError());
    }
    // Kept because the stream is only connected later, in startStream.
    monitorName_ = monitor.monitorName;
    format_ = format;
    batch_.emplace(format, pulse::fragmentFrames(format));
    pa_stream_set_state_callback(stream_, streamStateChanged, this);
}

std::optional<double> PulseTapDevice::deliveredSampleRate() {
    std::lock_guard loop(connection_);
    if (stream_ == nullptr) {
        return std::nullopt;
    }
    const pa_sample_spec* sampleSpec = pa_stream_get_sample_spec(stream_);
    if (sampleSpec == nullptr || sampleSpec->rate == 0) {
        return std::nullopt;
    }
    return static_cast<double>(sampleSpec->rate);
}

// Needs a stream from createStream. The reader is stored before the callback is registered, so the
// first pass already finds it.
void PulseTapDevice::setReader(Reader reader) {
    std::lock_guard loop(connection_);
    if (stream_ == nullptr) {
        throw CaptureCoreError::soundServer("pa_stream_set_read_callback", PA_ERR_BADSTATE);
    }
    reader_ = std::move(reader);
    pa_stream_set_read_callback(stream_, streamReadable, this);
}

void PulseTapDevice::clearReader() {
    std::lock_guard loop(connection_);
    if (stream_ != nullptr) {
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
    }
    connection_.stopPacing();  // what comes after stays with the stream, unread, as before
    reader_ = nullptr;
}

std::uint32_t PulseTapDevice::startStream() {
    PulseConnection::Reply ready(connection_);
    {
        std::lock_guard loop(connection_);
        if (stream_ == nullptr) {
            throw CaptureCoreError::soundServer(kTapConnectCall, PA_ERR_BADSTATE);
        }
        // Published under the lock before connecting, so that the state callback finds the reply
        // however soon the stream gets ready.
        connecting_ = &ready;
        if (pulse::connectRecordStream(stream_, monitorName_.c_str(), format_) < 0) {
            // The reply is about to leave scope, so the pointer to it must not stay behind.
            connecting_ = nullptr;
            throw CaptureCoreError::soundServer(kTapConnectCall, connection_.lastError());
        }
    }
    // Waits with the lock released, since the state change that completes the reply is handled on
    // the loop thread.
    connection_.waitFor(ready);
    std::lock_guard loop(connection_);
    // After a timeout the callback has not taken the pointer. Clearing it under the lock keeps a
    // late state change from reaching a reply that is gone.
    connecting_ = nullptr;
    // The stream is tested anew because another thread may have dropped it during the wait. A
    // completed reply without a ready stream reports the connection's error, an incomplete one a
    // timeout.
    if (stream_ == nullptr || pa_stream_get_state(stream_) != PA_STREAM_READY) {
        throw CaptureCoreError::soundServer(kTapConnectCall,
                                            ready.isComplete() ? connection_.lastError() : PA_ERR_TIMEOUT);
    }
    return pa_stream_get_index(stream_);
}

// Hands on what was recorded up to now, then corks the stream instead of releasing it;
// destroyStream does that.
void PulseTapDevice::stopStream() {
    connection_.catchUp();
    std::lock_guard loop(connection_);
    flushLocked();
    if (stream_ != nullptr && pa_stream_get_state(stream_) == PA_STREAM_READY) {
        if (pa_operation* operation = pa_stream_cork(stream_, 1, nullptr, nullptr)) {
            // Only the local reference is given up: the request still goes out, and nobody waits
            // for its answer.
            pa_operation_unref(operation);
        }
    }
}

void PulseTapDevice::flush() {
    connection_.catchUp();
    std::lock_guard loop(connection_);
    flushLocked();
}

void PulseTapDevice::destroyStream() {
    connection_.catchUp();
    std::lock_guard loop(connection_);
    dropStreamLocked();
}

// Looks up the reader for each buffer rather than copying it, so buffers flushed after the reader
// is cleared are dropped.
FragmentBatch::Handler PulseTapDevice::toReader() {
    return [this](PcmBuffer buffer) {
        if (reader_) {
            reader_(std::move(buffer));
        }
    };
}

void PulseTapDevice::flushLocked() {
    if (batch_) {
        pulse::readAndFlush(stream_, *batch_, toReader());
    }
}

// The order matters: the flush needs both stream and batch, and the stream is released before its
// pointer is cleared. It also works when there is no stream, as releaseStream accepts null.
void PulseTapDevice::dropStreamLocked() {
    flushLocked();
    batch_.reset();
    pulse::releaseStream(stream_);
    stream_ = nullptr;
    connection_.stopPacing();
}

void PulseTapDevice::streamStateChanged(pa_stream* stream, void* userdata) {
    auto* self = static_cast<PulseTapDevice*>(userdata);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    // Events of a replaced stream and steps on the way, such as creating, are ignored; only a
    // final outcome of the connect counts.
    if (stream == self->stream_ && self->connecting_ != nullptr &&
        (state == PA_STREAM_READY || state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)) {
        // The pointer is taken out before completing, so a stream that becomes ready and fails
        // later completes the reply once.
        std::exchange(self->connecting_, nullptr)->complete();
    }
}

void PulseTapDevice::streamReadable(pa_stream* stream, std::size_t /*bytes*/, void* userdata) {
    auto* self = static_cast<PulseTapDevice*>(userdata);
    if (stream == self->stream_ && self->batch_) {
        // Reading is left to the paced pass, so small blocks do not each cause a read of their
        // own.
        self->connection_.pace([self] { self->readPassLocked(); });
    }
}

void PulseTapDevice::readPassLocked() {
    if (batch_ && stream_ != nullptr) {
        pulse::readFragments(stream_, *batch_, toReader());
        // Set anew after each read, as the wait depends on how many frames the batch holds now.
        pulse::paceToFragment(connection_, *batch_);
    }
}

}  // namespace ruzovired
