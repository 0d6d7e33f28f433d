#include "consent/ConsentDecision.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "meetings/RuzoviredMeeting.h"
#include "support/StrictJson.h"

namespace ruzovired {

ConsentDecision::ConsentDecision(std::string meetingExternalId, ConsentOutcome outcome,
                                 std::optional<std::string> attendeeSetHash, Instant decidedAt,
                                 std::int64_t disclosureTextVersion)
    : meetingExternalId(std::move(meetingExternalId)),
      outcome(outcome),
      attendeeSetHash(std::move(attendeeSetHash)),
      decidedAt(decidedAt),
      disclosureTextVersion(disclosureTextVersion) {}

ConsentPrompt ConsentDecision::resolve(const std::optional<ConsentDecision>& stored,
                                       const RuzoviredMeeting& /*meeting*/) {
    return stored ? ConsentPrompt::settled(stored->outcome) : ConsentPrompt::ask();
}

void ConsentDecision::encode(strictjson::ObjectWriter& writer) const {
    writer.string("meetingExternalId", meetingExternalId);
    writer.enumeration("outcome", outcome);
    if (attendeeSetHash) {
        writer.string("attendeeSetHash", *attendeeSetHash);
    }
    writer.date("decidedAt", decidedAt);
    writer.integer("disclosureTextVersion", disclosureTextVersion);
}

ConsentDecision ConsentDecision::decode(const strictjson::ObjectReader& reader) {
    return ConsentDecision(reader.string("meetingExternalId"), reader.enumeration<ConsentOutcome>("outcome"),
                           reader.optionalString("attendeeSetHash"), reader.date("decidedAt"),
                           reader.integer("disclosureTextVersion"));
}

}  // namespace ruzovired
