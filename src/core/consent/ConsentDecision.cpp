/*
 * Decides whether a stored answer spares the user the question, and converts answers to and from
 * JSON. encoded() assembles the text by hand in a fixed key order, and decode() reads the same
 * five keys back, so a change to one has to be matched in the other.
 */
#include "consent/ConsentDecision.h"

#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "consent/JsonStringText.h"
#include "meetings/RuzoviredMeeting.h"
#include "support/StrictJson.h"

namespace ruzovired {

namespace {

// Writes the value as a JSON string, which is why encoded() appends the numeric version itself.
void appendMember(std::string& text, std::string_view key, std::string_view value) {
    appendJsonString(text, key);
    text += ':';
    appendJsonString(text, value);
}

}  // namespace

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

std::string ConsentDecision::encoded() const {
    std::string text = "{";
    appendMember(text, "meetingExternalId", meetingExternalId);
    text += ',';
    appendMember(text, "outcome", rawValue(outcome));
    // Without a hash the key is left out rather than written as null.
    if (attendeeSetHash) {
        text += ',';
        appendMember(text, "attendeeSetHash", *attendeeSetHash);
    }
    text += ',';
    // Fractions of a second are dropped, so a decision with a finer decidedAt does not compare
    // equal after a round trip.
    appendMember(text, "decidedAt", strictjson::formatDate(decidedAt));
    text += ",\"disclosureTextVersion\":";
    text += std::to_string(disclosureTextVersion);
    text += '}';
    return text;
}

ConsentDecision ConsentDecision::decode(const strictjson::ObjectReader& reader) {
    // C++ leaves the order of these reads open, so with several bad keys the one reported first
    // may vary.
    return ConsentDecision(reader.string("meetingExternalId"), reader.enumeration<ConsentOutcome>("outcome"),
                           reader.optionalString("attendeeSetHash"), reader.date("decidedAt"),
                           reader.integer("disclosureTextVersion"));
}

}  // namespace ruzovired
