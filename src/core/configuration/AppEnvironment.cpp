/*
 * Turns a property-list dictionary into an immutable settings value, or throws a LoadError for the
 * first entry that breaks a rule. Small readers each fetch one entry and decide whether it may be
 * absent, must hold text, or must be a URL with an accepted scheme. The factory calls them one
 * after another and passes the results to a constructor that checks nothing itself, so only values
 * built through the factory are known to be valid. The loopback test decides by text comparison
 * where plain http is acceptable.
 */
#include "AppEnvironment.h"

#include <algorithm>

#include "support/Text.h"

namespace ruzovired {

namespace {

std::string asciiLowercase(std::string_view text) {
    std::string lowered(text);
    // ASCII only: the user's locale must not change how a host or scheme compares.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lowered;
}

// The visitor has one overload for each alternative of Case, and std::visit does not compile if
// one is missing, so a new kind of error must get its text here.
std::string describe(const AppEnvironment::LoadError::Case& which) {
    struct Describe {
        std::string operator()(const AppEnvironment::LoadError::MissingKey& c) const {
            return "Info.plist is missing required key " + c.key;
        }
        std::string operator()(const AppEnvironment::LoadError::MalformedURL& c) const {
            return "Info.plist key " + c.key + " is not a valid URL: " + c.value;
        }
        std::string operator()(const AppEnvironment::LoadError::InsecureScheme& c) const {
            return "Info.plist key " + c.key + " uses scheme " + c.scheme + "; https is required";
        }
    };
    return std::visit(Describe{}, which);
}

// Missing, not text, or blank: absent. Never fails.
std::optional<std::string> optionalString(const PlistDictionary& plist, std::string_view key) {
    const auto* value = plistEntry<std::string>(plist, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    std::string trimmed = trimWhitespace(*value);
    return trimmed.empty() ? std::nullopt : std::optional(std::move(trimmed));
}

enum class Loopback { allowed, refused };

Url requiredURL(const PlistDictionary& plist, std::string_view key, Loopback loopback) {
    const auto* value = plistEntry<std::string>(plist, key);
    if (value == nullptr || value->empty()) {
        throw AppEnvironment::LoadError::missingKey(std::string(key));
    }
    auto url = Url::parse(*value);
    if (!url) {
        throw AppEnvironment::LoadError::malformedURL(std::string(key), *value);
    }
    // Lowercased for the comparison only; the error below reports the scheme as the URL gives it.
    const std::string scheme = asciiLowercase(url->scheme());
    if (scheme == "https") {
        return *std::move(url);
    }
    if (loopback == Loopback::allowed && scheme == "http" && isLoopbackHost(url->host())) {
        return *std::move(url);
    }
    throw AppEnvironment::LoadError::insecureScheme(std::string(key), url->scheme());
}

std::string requiredString(const PlistDictionary& plist, std::string_view key) {
    const auto* value = plistEntry<std::string>(plist, key);
    // An entry that is absent or not text becomes an empty string here, so it ends in the same
    // missing-key error as a blank one.
    std::string trimmed = value == nullptr ? std::string() : trimWhitespace(*value);
    if (trimmed.empty()) {
        throw AppEnvironment::LoadError::missingKey(std::string(key));
    }
    return trimmed;
}

}  // namespace

bool isLoopbackHost(std::optional<std::string_view> host) {
    if (!host) {
        return false;
    }
    const std::string lowered = asciiLowercase(*host);
    // The IPv6 address counts with or without its URL brackets. The suffix includes its dot, so
    // "api.localhost" matches while "mylocalhost" does not.
    return lowered == "localhost" || lowered == "127.0.0.1" || lowered == "::1" || lowered == "[::1]" ||
           lowered.ends_with(".localhost");
}

// The base class is initialised before the member, so the description is built before the case is
// moved from.
AppEnvironment::LoadError::LoadError(Case which)
    : std::runtime_error(describe(which)), which_(std::move(which)) {}

AppEnvironment::AppEnvironment(Url apiBaseURL, Url appcastURL, Url supabaseURL, std::string supabaseAnonKey,
                               std::optional<std::string> defaultOrgId,
                               std::optional<std::string> devVercelBypass, std::string bundleIdentifier)
    : apiBaseURL_(std::move(apiBaseURL)),
      appcastURL_(std::move(appcastURL)),
      supabaseURL_(std::move(supabaseURL)),
      supabaseAnonKey_(std::move(supabaseAnonKey)),
      defaultOrgId_(std::move(defaultOrgId)),
      devVercelBypass_(std::move(devVercelBypass)),
      bundleIdentifier_(std::move(bundleIdentifier)) {}

AppEnvironment AppEnvironment::from(const PlistDictionary& plist) {
    // Points into the caller's dictionary; the text is copied only when the result is built.
    const auto* bundleIdentifier = plistEntry<std::string>(plist, InfoPlistKey::bundleIdentifier);
    if (bundleIdentifier == nullptr || bundleIdentifier->empty()) {
        throw LoadError::missingKey(std::string(InfoPlistKey::bundleIdentifier));
    }
    auto defaultOrgId = optionalString(plist, InfoPlistKey::defaultOrgId);
    auto devVercelBypass = optionalString(plist, InfoPlistKey::devVercelBypass);
    // Separate statements fix the checking order, and with it which error is reported when several
    // entries are wrong. As constructor arguments these calls would run in an unspecified order.
    auto apiBaseURL = requiredURL(plist, InfoPlistKey::apiBaseURL, Loopback::allowed);
    auto appcastURL = requiredURL(plist, InfoPlistKey::updateFeedURL, Loopback::refused);
    auto supabaseURL = requiredURL(plist, InfoPlistKey::supabaseURL, Loopback::refused);
    auto supabaseAnonKey = requiredString(plist, InfoPlistKey::supabaseAnonKey);
    return AppEnvironment(std::move(apiBaseURL), std::move(appcastURL), std::move(supabaseURL),
                          std::move(supabaseAnonKey), std::move(defaultOrgId), std::move(devVercelBypass),
                          *bundleIdentifier);
}

Url AppEnvironment::supabaseAuthorizeURL() const {
    return joinURL(supabaseURL_, "auth/v1/authorize");
}

Url AppEnvironment::supabaseTokenURL() const {
    return joinURL(supabaseURL_, "auth/v1/token");
}

}  // namespace ruzovired
