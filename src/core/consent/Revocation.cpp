/*
 * Decodes the server's answer to a revoke; all three keys are required, and an error on one leaves
 * no partly filled Revocation.
 */
#include "consent/Revocation.h"

#include <nlohmann/json.hpp>

#include "consent/LedgerInstant.h"
#include "support/StrictJson.h"

namespace ruzovired {

Revocation Revocation::decode(std::string_view json) {
    const auto document = strictjson::parse(json);
    const strictjson::ObjectReader reader(document);
    return Revocation{
        .revocationId = reader.string("revocationId"),
        .meetingId = reader.string("meetingId"),
        .revokedAt = requireInstant(reader, "revokedAt"),
    };
}

}  // namespace ruzovired
