#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "capture/encoding/OffsetMap.h"

namespace ruzovired {

// Applies a trimming plan to an ADTS channel stream that arrives in pieces of any size: whole frames
// whose midpoint lies in a kept stretch pass, the others are dropped, nothing is cut or re-encoded.
// Errors are ADTSStreamError; after one the pass is abandoned.
class ADTSStreamTrimmer {
  public:
    explicit ADTSStreamTrimmer(OffsetMap plan) : plan_(std::move(plan)) {}

    // The kept frames among those the new bytes complete.
    std::vector<std::uint8_t> feed(std::span<const std::uint8_t> bytes);
    // Like feed, for a pass that only wants the plan as applied: the kept frames are not copied out.
    void walk(std::span<const std::uint8_t> bytes);
    // The plan as applied, rebuilt on frame boundaries.
    OffsetMap finish();

  private:
    struct Edge {
        std::int64_t start;
        std::int64_t end;
        bool runsToEnd;
    };

    static std::vector<Edge> edges(const OffsetMap& plan, double sampleRate);
    void scan(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>* output);
    // Walks the whole frames at the start of `bytes`; gives the bytes they take.
    std::size_t scanFrames(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>* output);
    void startStream(std::span<const std::uint8_t> header);
    bool isRetained(std::int64_t frame);
    void keep(std::int64_t frame);

    OffsetMap plan_;
    std::vector<std::uint8_t> carry_;
    std::int64_t frameIndex_ = 0;
    std::optional<double> frameDuration_;
    std::vector<Edge> edges_;
    std::size_t segmentCursor_ = 0;
    struct Run {
        std::int64_t start;
        std::int64_t count;
    };
    std::vector<Run> keptRuns_;
};

}  // namespace ruzovired
