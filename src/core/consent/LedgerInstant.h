#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace ruzovired {

namespace strictjson {
class ObjectReader;
}

// The instants of the authorization ledger and its requests: written with three fraction digits,
// the sub-millisecond part cut off; read with or without a fraction.
using LedgerInstant = std::chrono::system_clock::time_point;

// "2025-03-14T10:00:00.123Z".
std::string ledgerInstantText(LedgerInstant instant);

// The instant as the ledger holds it: written and read back, so that fresh and stored values
// compare alike.
LedgerInstant quantized(LedgerInstant instant);

// The instant under a required key. Throws strictjson::DecodingError when the key is missing, not
// text, or text that is no instant ("not an ISO-8601 instant: " and the text).
LedgerInstant requireInstant(const strictjson::ObjectReader& reader, std::string_view key);

}  // namespace ruzovired
