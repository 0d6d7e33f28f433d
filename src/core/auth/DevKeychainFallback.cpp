/*
 * Decides whether the development fallback is engaged, from one environment variable and the kind
 * of build. An unset variable stays nullopt, which never equals "1".
 */
#include "auth/DevKeychainFallback.h"

namespace ruzovired::DevKeychainFallback {

bool isEngaged(const std::optional<std::string>& environmentValue, BundleSignature signature) {
    return environmentValue == "1" && signature == BundleSignature::adHoc;
}

bool isEngagedForRunningProcess(const std::map<std::string, std::string>& environment) {
    std::optional<std::string> value;
    if (auto found = environment.find(std::string(environmentVariable)); found != environment.end()) {
        value = found->second;
    }
    return isEngaged(value, currentBundleSignature());
}

BundleSignature currentBundleSignature() {
#ifdef NDEBUG
    // With NDEBUG defined the fallback stays off whatever the environment says.
    return BundleSignature::identified;
#else
    return BundleSignature::adHoc;
#endif
}

}  // namespace ruzovired::DevKeychainFallback
