#pragma once

#include <string>

namespace ruzovired {

// The token pair a refresh stored. Holds secrets: never log it.
struct RefreshedTokens {
    std::string accessToken;
    std::string refreshToken;

    friend bool operator==(const RefreshedTokens&, const RefreshedTokens&) = default;
};

}  // namespace ruzovired
