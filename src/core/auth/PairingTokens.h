#pragma once

#include <string>

namespace ruzovired {

// The token pair a finished browser sign-in hands back. Holds secrets: never log it.
struct PairingTokens {
    std::string accessToken;
    std::string refreshToken;

    friend bool operator==(const PairingTokens&, const PairingTokens&) = default;
};

}  // namespace ruzovired
