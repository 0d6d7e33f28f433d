#include "configuration/DevelopmentTrust.h"

#include "auth/DevKeychainFallback.h"
#include "configuration/AppEnvironment.h"

#ifndef ORVIK_DEV_TRUSTED_CA
#define ORVIK_DEV_TRUSTED_CA ""
#endif

namespace ruzovired {

DevelopmentTrust::DevelopmentTrust(std::filesystem::path authority) : authority_(std::move(authority)) {}

DevelopmentTrust DevelopmentTrust::ofThisBuild() {
    // The same rule that tells a development build for the keyring switch.
    const std::string_view configured = ORVIK_DEV_TRUSTED_CA;
    if (configured.empty() ||
        DevKeychainFallback::currentBundleSignature() != DevKeychainFallback::BundleSignature::adHoc) {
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
