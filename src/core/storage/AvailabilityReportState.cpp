/*
 * Converts the report state to and from JSON fields, leaving out a date that is not set so that
 * decode reads it back as empty.
 */
#include "storage/AvailabilityReportState.h"

namespace ruzovired {

void AvailabilityReportState::encode(strictjson::ObjectWriter& out) const {
    if (lastReportedAt) {
        out.date("lastReportedAt", *lastReportedAt);
    }
    // Written even at zero, since decode does not read it as optional.
    out.integer("attempts", attempts);
    if (parkedQuietAt) {
        out.date("parkedQuietAt", *parkedQuietAt);
    }
}

AvailabilityReportState AvailabilityReportState::decode(const strictjson::ObjectReader& in) {
    return AvailabilityReportState{in.optionalDate("lastReportedAt"), in.integer("attempts"),
                                   in.optionalDate("parkedQuietAt")};
}

}  // namespace ruzovired
