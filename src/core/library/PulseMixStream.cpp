/*
 * Opens a mono playback stream and fills it on demand: when the server asks for bytes, the write
 * callback builds a block of silence, adds in the started sources and advances the frame count.
 * That count is both the clock callers read and the scale start times are measured on. The public
 * methods take the connection's lock because they touch the same stream state as the callbacks. A
 * source has to be added first; the index it gets is then used to start, stop or query it.
 */
#include "library/PulseMixStream.h"

#include <pulse/stream.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "capture/CaptureCoreError.h"
#include "capture/pulse/PulseConnection.h"

namespace ruzovired {

namespace {

constexpr const char* kMixStreamName = "Recording playback";
// About a tenth of a second queued at the server keeps the clock close to what is heard.
constexpr std::uint32_t kMixTargetBytes = PulseMixStream::sampleRate / 10 * sizeof(float);

}  // namespace

PulseMixStream::PulseMixStream(std::shared_ptr<PulseConnection> connection)
    : connection_(std::move(connection)) {
    connection_->ensureConnected();
    PulseConnection::Reply ready(*connection_);
    {
        std::lock_guard loop(*connection_);
        const pa_sample_spec sampleFormat{.format = PA_SAMPLE_FLOAT32LE, .rate = sampleRate, .channels = 1};
        stream_ = pa_stream_new(connection_->context(), kMixStreamName, &sampleFormat, nullptr);
        if (stream_ == nullptr) {
            throw CaptureCoreError::soundServer("pa_stream_new", connection_->lastError());
        }
        // The callback reaches a local of this constructor through this pointer, so it is set
        // before connecting and cleared under the lock before that local goes.
        ready_ = &ready;
        pa_stream_set_state_callback(stream_, streamStateChanged, this);
        pa_stream_set_write_callback(stream_, writeRequested, this);
        const pa_buffer_attr attributes{.maxlength = static_cast<std::uint32_t>(-1),
                                        .tlength = kMixTargetBytes,
                                        .prebuf = static_cast<std::uint32_t>(-1),
                                        .minreq = static_cast<std::uint32_t>(-1),
                                        .fragsize = static_cast<std::uint32_t>(-1)};
        if (pa_stream_connect_playback(stream_, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY, nullptr,
                                       nullptr) < 0) {
            // A throwing constructor never runs the destructor, so the callbacks are detached and
            // the stream is released by hand here.
            const int error = connection_->lastError();
            ready_ = nullptr;
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_set_write_callback(stream_, nullptr, nullptr);
            pa_stream_unref(stream_);
            throw CaptureCoreError::soundServer("pa_stream_connect_playback", error);
        }
    }
    connection_->waitFor(ready);
    std::lock_guard loop(*connection_);
    ready_ = nullptr;
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) {
        // A reply still incomplete means the wait ended before the stream was ready, failed or
        // terminated, which is reported as a timeout. The error is read before the cleanup calls,
        // which could change it.
        const int error = ready.isComplete() ? connection_->lastError() : PA_ERR_TIMEOUT;
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        throw CaptureCoreError::soundServer("pa_stream_connect_playback", error);
    }
}

PulseMixStream::~PulseMixStream() {
    std::lock_guard loop(*connection_);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
}

void PulseMixStream::streamStateChanged(pa_stream* stream, void* userdata) {
    auto* self = static_cast<PulseMixStream*>(userdata);
    const auto state = pa_stream_get_state(stream);
    if (self->ready_ != nullptr &&
        (state == PA_STREAM_READY || state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)) {
        // Clearing the pointer before completing means a later state change finds null and leaves
        // the finished reply alone.
        static_cast<PulseConnection::Reply*>(std::exchange(self->ready_, nullptr))->complete();
    }
}

void PulseMixStream::writeRequested(pa_stream* stream, std::size_t bytes, void* userdata) {
    auto* self = static_cast<PulseMixStream*>(userdata);
    // Only whole samples count: 4096 bytes give 1024 floats. With no source playing the zeros
    // still go out, so the clock keeps running.
    std::vector<float> block(bytes / sizeof(float), 0.0F);
    if (block.empty()) {
        return;
    }
    self->mixInto(block);
    // With a null free callback the library copies the data, so the local block may be destroyed
    // on return.
    pa_stream_write(stream, block.data(), block.size() * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE);
}

void PulseMixStream::mixInto(std::vector<float>& block) {
    const auto first = framesWritten_;
    for (auto& source : sources_) {
        if (!source.startFrame || source.stopped) {
            continue;
        }
        for (std::size_t index = 0; index < block.size() && source.position < source.samples.size();
             ++index) {
            // With 600 frames written and a start frame of 1000, indexes 0 to 399 stay untouched
            // and index 400 takes the source's first sample. The position carries over to the next
            // block.
            if (first + static_cast<std::int64_t>(index) >= *source.startFrame) {
                block[index] += source.samples[source.position++];
            }
        }
    }
    for (auto& sample : block) {
        // Sums can leave the valid range: 0.7 + 0.6 gives 1.3, cut to 1.0. Clamping waits until
        // all sources are added, so opposite peaks can still cancel.
        sample = std::clamp(sample, -1.0F, 1.0F);
    }
    framesWritten_ += static_cast<std::int64_t>(block.size());
}

std::size_t PulseMixStream::addSource(std::vector<float> samples) {
    std::lock_guard loop(*connection_);
    sources_.push_back(Source{.samples = std::move(samples), .startFrame = std::nullopt});
    // Sources are not removed, so an index stays valid as long as the stream lives.
    return sources_.size() - 1;
}

double PulseMixStream::currentTime() const {
    std::lock_guard loop(*connection_);
    return static_cast<double>(framesWritten_) / sampleRate;
}

void PulseMixStream::start(std::size_t source, double atTime) {
    std::lock_guard loop(*connection_);
    // 0.5 seconds becomes frame 24000. A time already past starts with the next block. The
    // position is kept, so starting after a stop continues where the source left off.
    sources_.at(source).startFrame = std::llround(atTime * sampleRate);
    sources_.at(source).stopped = false;
}

void PulseMixStream::stop(std::size_t source) {
    std::lock_guard loop(*connection_);
    sources_.at(source).stopped = true;
}

bool PulseMixStream::isPlaying(std::size_t source) const {
    std::lock_guard loop(*connection_);
    const auto& entry = sources_.at(source);
    // True as soon as a start is set, even before its frame is reached, and false once the last
    // sample is mixed, slightly before it is heard.
    return entry.startFrame && !entry.stopped && entry.position < entry.samples.size();
}

std::uint32_t PulseMixStream::serverIndex() const {
    std::lock_guard loop(*connection_);
    return pa_stream_get_index(stream_);
}

}  // namespace ruzovired
