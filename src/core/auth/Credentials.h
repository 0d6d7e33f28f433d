#pragma once

#include <iosfwd>
#include <string>

namespace ruzovired {

// What a finished pairing hands back. Three of its texts are secrets: the debug text redacts them.
struct Credentials {
    std::string accessToken;
    std::string refreshToken;
    std::string deviceId;
    std::string deviceSecret;
    std::string orgId;

    // "Credentials(deviceId: …, orgId: …, accessToken: <redacted>, refreshToken: <redacted>,
    // deviceSecret: <redacted>)".
    std::string debugDescription() const;

    friend bool operator==(const Credentials&, const Credentials&) = default;
};

// Prints the debug text, so test failures and logs never show the secrets.
std::ostream& operator<<(std::ostream& out, const Credentials& credentials);

}  // namespace ruzovired
