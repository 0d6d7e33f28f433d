#pragma once

// Record-stream helpers shared by the microphone input and the call-audio tap. Only .cpp files
// include this: it brings in the client library's headers.

#include <pulse/stream.h>

#include <cstddef>
#include <functional>

#include "capture/encoding/PcmBuffer.h"
#include "capture/pulse/FragmentBatch.h"

namespace ruzovired::pulse {

// Fragments of this length: 19,200 bytes at float32, 48,000 Hz, mono.
inline constexpr double kFragmentSeconds = 0.1;

// The frames of one fragment of `format`.
std::uint32_t fragmentFrames(const PcmFormat& format);

// Whether the server can deliver this format.
bool representable(const PcmFormat& format);
// A new, unconnected record stream asking for `format`; null on failure (see pa_context_errno).
pa_stream* newRecordStream(pa_context* context, const char* name, const PcmFormat& format);
// Connects to exactly that source, with 100 ms fragments, latency adjusted, never moved by the
// server. Returns the client library's result (negative on failure).
int connectRecordStream(pa_stream* stream, const char* source, const PcmFormat& format);
// Clears every callback, disconnects and releases the stream.
void releaseStream(pa_stream* stream);
// Takes every readable block into `batch`, which hands the audio on a fragment at a time. A hole
// (audio the server lost) carries nothing.
void readFragments(pa_stream* stream, FragmentBatch& batch, const FragmentBatch::Handler& onBuffer);
// Takes what a ready stream already holds into `batch`, then hands on every whole frame gathered.
void readAndFlush(pa_stream* stream, FragmentBatch& batch, const FragmentBatch::Handler& onBuffer);

}  // namespace ruzovired::pulse
