#pragma once

#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace ruzovired {

// One kept stretch of a channel, in seconds: where it starts in the untrimmed channel, where it
// starts in the trimmed one, and how long it is.
struct RetainedSegment {
    double sourceStart = 0;
    double trimmedStart = 0;
    double duration = 0;

    double sourceEnd() const { return sourceStart + duration; }
    double trimmedEnd() const { return trimmedStart + duration; }
    bool operator==(const RetainedSegment&) const = default;
};

// Which stretches of a channel's source timeline survive silence trimming and where each lands.
// JSON: {"segments": [{"sourceStart", "trimmedStart", "duration"}], "sourceDurationSeconds"}.
struct OffsetMap {
    std::vector<RetainedSegment> segments;
    double sourceDuration = 0;

    double retainedDuration() const;
    // sourceDuration − retainedDuration, at least 0.
    double removedDuration() const;
    // retainedDuration ÷ sourceDuration, 0 for an empty source.
    double retainedFraction() const;
    bool isSilent() const { return segments.empty(); }

    // The untrimmed time of a time in the trimmed channel; nothing before 0 or past the end (with a
    // millisecond of grace at the end).
    std::optional<double> sourceTime(double trimmedTime) const;

    bool operator==(const OffsetMap&) const = default;
};

// Decoding throws SideDataDecodingError.
void to_json(nlohmann::json& json, const RetainedSegment& segment);
void to_json(nlohmann::ordered_json& json, const RetainedSegment& segment);
void from_json(const nlohmann::json& json, RetainedSegment& segment);
void from_json(const nlohmann::ordered_json& json, RetainedSegment& segment);
void to_json(nlohmann::json& json, const OffsetMap& map);
void to_json(nlohmann::ordered_json& json, const OffsetMap& map);
void from_json(const nlohmann::json& json, OffsetMap& map);
void from_json(const nlohmann::ordered_json& json, OffsetMap& map);

}  // namespace ruzovired
