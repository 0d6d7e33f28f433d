/*
 * Renders an outcome as short text, with the retry delay shown for the rate-limited kind and a
 * bare name for the others.
 */
#include "consent/ClassificationOutcome.h"

#include <fmt/format.h>

namespace ruzovired {

std::string ClassificationOutcome::description() const {
    switch (kind_) {
        case Kind::rateLimited:
            return retryAfter_ ? fmt::format("rateLimited(retryAfter: {})", *retryAfter_)
                               : std::string("rateLimited(retryAfter: nil)");
        case Kind::ok:
            return "ok";
        case Kind::notFound:
            return "notFound";
        case Kind::cancelled:
            return "cancelled";
        case Kind::staleRevision:
            return "staleRevision";
        case Kind::invalid:
            return "invalid";
        case Kind::authPaused:
            return "authPaused";
        case Kind::transient:
            return "transient";
    }
    // Reached only if kind_ holds a value outside the enum; a new kind needs its own case above.
    return "transient";
}

}  // namespace ruzovired
