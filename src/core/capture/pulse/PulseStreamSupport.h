#pragma once

// Record-stream helpers shared by the microphone input and the call-audio tap. Only .cpp files
// include this: it brings in the client library's headers.

#include <pulse/stream.h>

#include <cstddef>
#include <functional>

#include "capture/encoding/PcmBuffer.h"
#include "capture/pulse/FragmentBatch.h"
#include "capture/pulse/PulseConnection.h"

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
// server, buffered as deep as the server allows (seconds) so that a paced reader never lets it
// overrun. Returns the client library's result (negative on failure).
int connectRecordStream(pa_stream* stream, const char* source, const PcmFormat& format);
// Clears every callback, disconnects and releases the stream.
void releaseStream(pa_stream* stream);
// Takes every readable block into `batch`, then hands on what it gathered once that reaches a
// fragment. A hole (audio the server lost) carries nothing.
void readFragments(pa_stream* stream, FragmentBatch& batch, const FragmentBatch::Handler& onBuffer);
// Paces `connection` to the stream: its next pass comes when `batch` should hold a fragment, a
// little later so that the blocks still on their way are in. A running stream is then read once a
// fragment, a little more each time, however small the blocks its source delivers. Under the loop
// lock.
void paceToFragment(PulseConnection& connection, const FragmentBatch& batch);
// Takes what a ready stream already holds into `batch`, then hands on every whole frame gathered.
void readAndFlush(pa_stream* stream, FragmentBatch& batch, const FragmentBatch::Handler& onBuffer);

}  // namespace ruzovired::pulse
