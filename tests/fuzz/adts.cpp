// An ADTS channel stream as recovery and trimming walk it, arriving in pieces: any bytes either
// pass as whole frames or end the pass with a stream error.
#include <cstdint>
#include <limits>
#include <span>

#include "capture/encoding/ADTSStreamError.h"
#include "capture/encoding/ADTSStreamTrimmer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ruzovired;
    if (size == 0) {
        return 0;
    }
    // The first byte sets the size of the pieces the rest arrives in.
    const std::size_t piece = std::size_t{data[0]} + 1;
    const std::span<const std::uint8_t> stream(data + 1, size - 1);
    ADTSStreamTrimmer trimmer(OffsetMap{{RetainedSegment{0, 0, std::numeric_limits<double>::max()}}, 0});
    try {
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            trimmer.feed(stream.subspan(at, std::min(piece, stream.size() - at)));
        }
        trimmer.finish();
    } catch (const ADTSStreamError&) {
    }
    return 0;
}
