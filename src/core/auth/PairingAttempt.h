#pragma once

#include <chrono>
#include <string>

namespace ruzovired {

// One browser sign-in in progress. Holds the PKCE verifier: never log it.
struct PairingAttempt {
    static constexpr std::chrono::seconds maxAge{300};

    std::string state;
    std::string codeVerifier;
    std::string codeChallenge;
    std::chrono::system_clock::time_point createdAt;

    // More than 300 s after it began; exactly 300 s is still current.
    bool isExpired(std::chrono::system_clock::time_point now) const { return now - createdAt > maxAge; }

    friend bool operator==(const PairingAttempt&, const PairingAttempt&) = default;
};

}  // namespace ruzovired
