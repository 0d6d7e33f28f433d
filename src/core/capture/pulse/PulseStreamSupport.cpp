/*
 * Creates, connects, reads and releases record streams for a given PcmFormat. The format is
 * checked by representable, becomes the sample spec of a new stream and later sizes the fragments
 * asked of the server. While a stream runs, readFragments moves its blocks into a FragmentBatch
 * and paceToFragment times the next pass by what the batch still lacks. At the end readAndFlush
 * empties both, and releaseStream lets the stream go.
 */
#include "capture/pulse/PulseStreamSupport.h"

#include <pulse/channelmap.h>
#include <pulse/sample.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace ruzovired::pulse {
namespace {

// How long after a fragment is due its pass comes: the source's last blocks of it may still be on
// their way. Longer than the blocks of a source held at a short latency (10 ms, 20 ms); the reader
// settles at a pass a fragment, each finding a fragment and this much more.
constexpr std::chrono::milliseconds kPaceMargin{20};

pa_sample_format_t sampleFormatOf(PcmFormat::SampleFormat format) {
    switch (format) {
        case PcmFormat::SampleFormat::float32:
            return PA_SAMPLE_FLOAT32LE;
        case PcmFormat::SampleFormat::int16:
            return PA_SAMPLE_S16LE;
        case PcmFormat::SampleFormat::int32:
            return PA_SAMPLE_S32LE;
    }
    // Reached only by a value outside the enum; the library's validity check refuses this format.
    return PA_SAMPLE_INVALID;
}

// The casts drop a fractional rate and keep eight bits of the channel count, so 300 channels would
// turn into 44. Callers pass the format through representable first.
pa_sample_spec sampleSpecOf(const PcmFormat& format) {
    pa_sample_spec sampleSpec{};
    sampleSpec.format = sampleFormatOf(format.sampleFormat);
    sampleSpec.rate = static_cast<std::uint32_t>(format.sampleRate);
    sampleSpec.channels = static_cast<std::uint8_t>(format.channelCount);
    return sampleSpec;
}

}  // namespace

// Limits are tested on the original values, before the narrowing casts can hide a bad one:
// 44,100.5 Hz is refused rather than cut to 44,100.
bool representable(const PcmFormat& format) {
    if (!format.isUsable() || format.channelCount > PA_CHANNELS_MAX || format.sampleRate > PA_RATE_MAX ||
        std::floor(format.sampleRate) != format.sampleRate) {
        return false;
    }
    const pa_sample_spec sampleSpec = sampleSpecOf(format);
    return pa_sample_spec_valid(&sampleSpec) != 0;
}

pa_stream* newRecordStream(pa_context* context, const char* name, const PcmFormat& format) {
    const pa_sample_spec sampleSpec = sampleSpecOf(format);
    pa_channel_map map;
    // For a channel count without a default layout this fills the rest with auxiliary channels
    // instead of failing.
    pa_channel_map_init_extend(&map, sampleSpec.channels, PA_CHANNEL_MAP_DEFAULT);
    return pa_stream_new(context, name, &sampleSpec, &map);
}

// Rounds to the nearest frame, so a product just below a whole number loses none: 44,100 Hz gives
// 4,410 frames.
std::uint32_t fragmentFrames(const PcmFormat& format) {
    return static_cast<std::uint32_t>(std::lround(format.sampleRate * kFragmentSeconds));
}

int connectRecordStream(pa_stream* stream, const char* source, const PcmFormat& format) {
    pa_buffer_attr attributes{};
    // The server's largest: seconds of audio wait there while the reader sleeps between passes.
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    // These three matter only for playback; the all-ones value leaves them to the server.
    attributes.tlength = static_cast<std::uint32_t>(-1);
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    // The library wants bytes: 4,800 frames of 4 bytes make 19,200 at 48,000 Hz, float32, mono.
    attributes.fragsize = fragmentFrames(format) * format.bytesPerFrame();
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    return pa_stream_connect_record(stream, source, &attributes, flags);
}

void releaseStream(pa_stream* stream) {
    if (stream == nullptr) {
        return;
    }
    // Callbacks go first, since disconnecting changes the state and would otherwise call into the
    // owner during its teardown.
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_moved_callback(stream, nullptr, nullptr);
    pa_stream_set_suspended_callback(stream, nullptr, nullptr);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    // A stream that was never connected, or has already failed or ended, has nothing to disconnect
    // and only loses its reference.
    if (state == PA_STREAM_CREATING || state == PA_STREAM_READY) {
        pa_stream_disconnect(stream);
    }
    pa_stream_unref(stream);
}

void readFragments(pa_stream* stream, FragmentBatch& batch, const FragmentBatch::Handler& onBuffer) {
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        // With zero bytes nothing was peeked, so there is nothing to drop either.
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) {
            break;
        }
        if (data != nullptr) {
            batch.take(std::span(static_cast<const std::uint8_t*>(data), bytes));
        }
        // A hole has a length but no data. It must be dropped too, or the next peek would return
        // it again.
        pa_stream_drop(stream);
    }
    batch.handOnFragment(onBuffer);
}

// With 1,200 frames missing at 48,000 Hz the next pass comes after 25 ms plus the 20 ms margin, so
// 45 ms from now. The lower bound of 1.0 keeps a zero rate from dividing by zero.
void paceToFragment(PulseConnection& connection, const FragmentBatch& batch) {
    const std::chrono::duration<double> untilFragment(batch.framesShortOfFragment() /
                                                      std::max(1.0, batch.format().sampleRate));
    connection.paceUntil(PulseLoopThread::Clock::now() +
                         std::chrono::duration_cast<PulseLoopThread::Clock::duration>(untilFragment) +
                         kPaceMargin);
}

void readAndFlush(pa_stream* stream, FragmentBatch& batch, const FragmentBatch::Handler& onBuffer) {
    if (stream != nullptr && pa_stream_get_state(stream) == PA_STREAM_READY) {
        readFragments(stream, batch, onBuffer);
    }
    // Runs even when the stream is null or no longer ready, so frames gathered earlier still go
    // out.
    batch.flush(onBuffer);
}

}  // namespace ruzovired::pulse
