#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "consent/ConsentOutcome.h"
#include "consent/ConsentPrompt.h"

namespace ruzovired {

struct RuzoviredMeeting;

namespace strictjson {
class ObjectReader;
}  // namespace strictjson

// The user's record-or-skip answer for one meeting.
struct ConsentDecision {
    using Instant = std::chrono::system_clock::time_point;

    std::string meetingExternalId;
    ConsentOutcome outcome = ConsentOutcome::skip;
    // The meeting's attendee-set hash when the user answered.
    std::optional<std::string> attendeeSetHash;
    Instant decidedAt;
    // The disclosure text the user was shown.
    std::int64_t disclosureTextVersion = 0;

    ConsentDecision(std::string meetingExternalId, ConsentOutcome outcome,
                    std::optional<std::string> attendeeSetHash, Instant decidedAt,
                    std::int64_t disclosureTextVersion);

    // Settled by the stored answer alone, whatever changed about the meeting since; ask without one.
    static ConsentPrompt resolve(const std::optional<ConsentDecision>& stored,
                                 const RuzoviredMeeting& meeting);

    // The compact JSON object the strict writer would give: keys in declaration order, no
    // "attendeeSetHash" without a hash, dates to the whole second.
    std::string encoded() const;
    // strictjson::DecodingError for a missing key, a wrong kind, an unknown outcome or a date in any
    // form but whole seconds with "Z".
    static ConsentDecision decode(const strictjson::ObjectReader& reader);

    bool operator==(const ConsentDecision&) const = default;
};

}  // namespace ruzovired
