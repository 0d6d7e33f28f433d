#include "configuration/DevelopmentTrust.h"

#include "auth/DevKeychainFallback.h"
#include "configuration/AppEnvironment.h"

#ifndef ORVIK_DEV_TRUSTED_CA
#define ORVIK_DEV_TRUSTED_CA ""
#endif
// Set by the build configuration only for an optimised build whose configured servers are all on a
// loopback host (the benchmarks' build); it refuses any other optimised build an authority.
#ifndef ORVIK_DEV_TRUST_OPTIMISED
#define ORVIK_DEV_TRUST_OPTIMISED 0
#endif

namespace ruzovired {

DevelopmentTrust::DevelopmentTrust(std::filesystem::path authority) : authority_(std::move(authority)) {}

DevelopmentTrust DevelopmentTrust::ofThisBuild() {
    // The same rule that tells a development build for the keyring switch, widened to the loopback
    // benchmark build: either way the authority covers loopback peers alone.
    const std::string_view configured = ORVIK_DEV_TRUSTED_CA;
    const bool development =
        DevKeychainFallback::currentBundleSignature() == DevKeychainFallback::BundleSignature::adHoc;
    if (configured.empty() || !(development || ORVIK_DEV_TRUST_OPTIMISED)) {
        return {};
    }
    return DevelopmentTrust(std::filesystem::path(configured));
}

std::optional<std::filesystem::path> DevelopmentTrust::authorityFor(std::string_view host) const {
    if (!authority_ || !isLoopbackHost(host)) {
        return std::nullopt;
    }
    return authority_;
}

}  // namespace ruzovired
