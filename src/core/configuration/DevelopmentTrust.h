#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace ruzovired {

// The certificate authority that a development build trusts, and trusts alone, for an https or wss
// peer on a loopback host (its own test servers); every other peer is checked against the system's
// authorities as usual. An immutable value, safe to copy and share between threads. Empty in any
// build that set no authority, and in a build with assertions off unless the build names no server
// but loopback ones (the benchmarks' optimised build).
class DevelopmentTrust {
  public:
    // Trusts nothing beyond the system's authorities.
    DevelopmentTrust() = default;
    // Trusts the PEM file for loopback peers; what a test passes.
    explicit DevelopmentTrust(std::filesystem::path authority);

    // The "ORVIK_DEV_TRUSTED_CA" build entry of a development or loopback benchmark build; empty
    // otherwise.
    static DevelopmentTrust ofThisBuild();

    // The authority that alone verifies a peer at the host, or nothing when the system's do. Only a
    // loopback host by the configuration's rule qualifies, compared as text, never resolved.
    std::optional<std::filesystem::path> authorityFor(std::string_view host) const;

    const std::optional<std::filesystem::path>& authority() const { return authority_; }

  private:
    std::optional<std::filesystem::path> authority_;
};

}  // namespace ruzovired
