/*
 * Formats credentials with the two ids in clear and a fixed marker for each secret; streaming
 * reuses that same text.
 */
#include "auth/Credentials.h"

#include <ostream>

namespace ruzovired {

std::string Credentials::debugDescription() const {
    return "Credentials(deviceId: " + deviceId + ", orgId: " + orgId +
           ", accessToken: <redacted>, refreshToken: <redacted>, deviceSecret: <redacted>)";
}

std::ostream& operator<<(std::ostream& out, const Credentials& credentials) {
    return out << credentials.debugDescription();
}

}  // namespace ruzovired
