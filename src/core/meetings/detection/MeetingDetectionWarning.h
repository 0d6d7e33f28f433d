#pragma once

#include <string>
#include <utility>
#include <variant>

namespace ruzovired {

// Something about a poll's rows worth logging: the feed may have been cut short (the poller's
// warning), or a row without a start time was passed over.
struct MeetingDetectionWarning {
    struct TruncatedResponse {
        int count = 0;
        bool operator==(const TruncatedResponse&) const = default;
    };
    struct MissingStartsAt {
        std::string externalId;
        bool operator==(const MissingStartsAt&) const = default;
    };

    static MeetingDetectionWarning truncatedResponse(int count) { return {TruncatedResponse{count}}; }
    static MeetingDetectionWarning missingStartsAt(std::string externalId) {
        return {MissingStartsAt{std::move(externalId)}};
    }

    std::variant<TruncatedResponse, MissingStartsAt> value;

    bool operator==(const MeetingDetectionWarning&) const = default;
};

}  // namespace ruzovired
