/*
 * Maps times in a trimmed channel back to the untrimmed one, totals what trimming kept and
 * removed, and carries the map to and from JSON. One encode and one decode template per type hold
 * the key names, so the json and ordered_json overloads cannot drift apart. The lookup and the
 * totals take segments as they stand, without sorting or checking them; sourceTime relies on their
 * being in rising trimmedStart order.
 */
#include "capture/encoding/OffsetMap.h"

#include <algorithm>

#include "capture/encoding/JsonFields.h"

namespace ruzovired {
namespace {

template <class Json>
void encodeSegment(Json& json, const RetainedSegment& segment) {
    json = Json::object();
    json["sourceStart"] = segment.sourceStart;
    json["trimmedStart"] = segment.trimmedStart;
    json["duration"] = segment.duration;
}

template <class Json>
void decodeSegment(const Json& json, RetainedSegment& segment) {
    segment = RetainedSegment{jsonfields::number(json, "sourceStart"),
                              jsonfields::number(json, "trimmedStart"), jsonfields::number(json, "duration")};
}

template <class Json>
void encodeMap(Json& json, const OffsetMap& map) {
    Json segments = Json::array();
    for (const auto& segment : map.segments) {
        Json item;
        encodeSegment(item, segment);
        segments.push_back(std::move(item));
    }
    json = Json::object();
    json["segments"] = std::move(segments);
    json["sourceDurationSeconds"] = map.sourceDuration;
}

// Fills a local map and moves it over at the end, so a key that throws midway leaves the caller's
// map untouched.
template <class Json>
void decodeMap(const Json& json, OffsetMap& map) {
    OffsetMap result;
    for (const auto& item : jsonfields::array(json, "segments")) {
        RetainedSegment segment;
        decodeSegment(item, segment);
        result.segments.push_back(segment);
    }
    result.sourceDuration = jsonfields::number(json, "sourceDurationSeconds");
    map = std::move(result);
}

}  // namespace

double OffsetMap::retainedDuration() const {
    double total = 0;
    for (const auto& segment : segments) {
        total += segment.duration;
    }
    return total;
}

double OffsetMap::removedDuration() const {
    // Rounding in the sum of durations can put it slightly above sourceDuration; the clamp keeps
    // that from showing as a negative time.
    return std::max(0.0, sourceDuration - retainedDuration());
}

double OffsetMap::retainedFraction() const {
    return sourceDuration > 0 ? retainedDuration() / sourceDuration : 0;
}

std::optional<double> OffsetMap::sourceTime(double trimmedTime) const {
    if (trimmedTime < 0) {
        return std::nullopt;
    }
    for (const auto& segment : segments) {
        if (trimmedTime < segment.trimmedEnd()) {
            // A time that falls before this segment's trimmedStart gives the segment's start, not
            // a time ahead of it.
            return segment.sourceStart + std::max(trimmedTime - segment.trimmedStart, 0.0);
        }
    }
    // The loop excludes the exact end, so it is answered here: in the example above 5 and 5.0005
    // both give 8, while 5.002 gives nothing.
    if (!segments.empty() && trimmedTime <= segments.back().trimmedEnd() + 0.001) {
        return segments.back().sourceEnd();
    }
    return std::nullopt;
}

void to_json(nlohmann::json& json, const RetainedSegment& segment) {
    encodeSegment(json, segment);
}
void to_json(nlohmann::ordered_json& json, const RetainedSegment& segment) {
    encodeSegment(json, segment);
}
void from_json(const nlohmann::json& json, RetainedSegment& segment) {
    decodeSegment(json, segment);
}
void from_json(const nlohmann::ordered_json& json, RetainedSegment& segment) {
    decodeSegment(json, segment);
}
void to_json(nlohmann::json& json, const OffsetMap& map) {
    encodeMap(json, map);
}
void to_json(nlohmann::ordered_json& json, const OffsetMap& map) {
    encodeMap(json, map);
}
void from_json(const nlohmann::json& json, OffsetMap& map) {
    decodeMap(json, map);
}
void from_json(const nlohmann::ordered_json& json, OffsetMap& map) {
    decodeMap(json, map);
}

}  // namespace ruzovired
