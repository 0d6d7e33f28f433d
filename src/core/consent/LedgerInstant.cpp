/*
 * Converts instants to and from text through MeetingTimestamp.
 */
#include "consent/LedgerInstant.h"

#include <nlohmann/json.hpp>

#include "meetings/MeetingTimestamp.h"
#include "support/StrictJson.h"

namespace ruzovired {

std::string ledgerInstantText(LedgerInstant instant) {
    return MeetingTimestamp::fractionalString(instant);
}

// Gives the instant that reading its text yields, or the input if that text does not parse.
LedgerInstant quantized(LedgerInstant instant) {
    return MeetingTimestamp::parse(ledgerInstantText(instant)).value_or(instant);
}

LedgerInstant requireInstant(const strictjson::ObjectReader& reader, std::string_view key) {
    const auto text = reader.string(key);
    if (auto instant = MeetingTimestamp::parse(text)) {
        return *instant;
    }
    // No return follows, so fail must throw.
    reader.fail(key, "not an ISO-8601 instant: " + text);
}

}  // namespace ruzovired
