#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "InfoPlist.h"
#include "support/Url.h"

namespace ruzovired {

// Whether plain http may reach the host: "localhost", any name under ".localhost", "127.0.0.1" and
// the IPv6 loopback, compared as text (letter case ignored). No name is resolved, so a name that
// only resolves to a loopback address does not count.
bool isLoopbackHost(std::optional<std::string_view> host);

// The deployment settings the bundle's Info.plist carries, validated once and then immutable.
class AppEnvironment {
  public:
    class LoadError;

    AppEnvironment(Url apiBaseURL, Url appcastURL, Url supabaseURL, std::string supabaseAnonKey,
                   std::optional<std::string> defaultOrgId, std::optional<std::string> devVercelBypass,
                   std::string bundleIdentifier);

    // Validates the dictionary; throws LoadError naming the first entry, in checking order, that
    // is wrong. Pure: no I/O, no logging.
    static AppEnvironment from(const PlistDictionary& plist);

    const Url& apiBaseURL() const { return apiBaseURL_; }
    const Url& appcastURL() const { return appcastURL_; }
    const Url& supabaseURL() const { return supabaseURL_; }
    const std::string& supabaseAnonKey() const { return supabaseAnonKey_; }
    const std::optional<std::string>& defaultOrgId() const { return defaultOrgId_; }
    const std::optional<std::string>& devVercelBypass() const { return devVercelBypass_; }
    const std::string& bundleIdentifier() const { return bundleIdentifier_; }

    // The provider's sign-in and token endpoints on the provider's host, without a query.
    Url supabaseAuthorizeURL() const;
    Url supabaseTokenURL() const;

    bool operator==(const AppEnvironment&) const = default;

  private:
    Url apiBaseURL_;
    Url appcastURL_;
    Url supabaseURL_;
    std::string supabaseAnonKey_;
    std::optional<std::string> defaultOrgId_;
    std::optional<std::string> devVercelBypass_;
    std::string bundleIdentifier_;
};

// Why the Info.plist does not make a usable configuration. what() is the description.
class AppEnvironment::LoadError : public std::runtime_error {
  public:
    struct MissingKey {
        std::string key;
        bool operator==(const MissingKey&) const = default;
    };
    struct MalformedURL {
        std::string key;
        std::string value;
        bool operator==(const MalformedURL&) const = default;
    };
    struct InsecureScheme {
        std::string key;
        std::string scheme;
        bool operator==(const InsecureScheme&) const = default;
    };
    using Case = std::variant<MissingKey, MalformedURL, InsecureScheme>;

    explicit LoadError(Case which);

    static LoadError missingKey(std::string key) { return LoadError(MissingKey{std::move(key)}); }
    static LoadError malformedURL(std::string key, std::string value) {
        return LoadError(MalformedURL{std::move(key), std::move(value)});
    }
    static LoadError insecureScheme(std::string key, std::string scheme) {
        return LoadError(InsecureScheme{std::move(key), std::move(scheme)});
    }

    const Case& which() const { return which_; }
    std::string description() const { return what(); }

    bool operator==(const LoadError& other) const { return which_ == other.which_; }

  private:
    Case which_;
};

}  // namespace ruzovired
