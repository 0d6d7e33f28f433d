/*
 * Finds the running application's build number and puts it, with the platform, into request
 * headers. The number comes from the Info.plist located from the executable's folder. It passes
 * through the same normalization when loaded and when applied, so a caller's own build string is
 * checked too.
 */
#include "auth/ClientBuild.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "auth/URLRequest.h"
#include "configuration/InfoPlist.h"
#include "support/Text.h"

namespace ruzovired {

namespace {

constexpr std::size_t kMaximumDigits = 15;

std::optional<std::string> loadBuildOfRunningApplication() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::nullopt;
    }
    const auto plist = InfoPlist::locate(executable.parent_path());
    if (!plist) {
        return std::nullopt;
    }
    try {
        const auto entries = InfoPlist::load(*plist);
        if (const auto* version = plistEntry<std::string>(entries, "CFBundleVersion")) {
            return ClientBuild::normalized(*version);
        }
    } catch (const InfoPlistError&) {
        // An unreadable configuration stops the launch elsewhere; here it only drops the header.
    }
    return std::nullopt;
}

}  // namespace

// Accepts 1 to 15 ASCII digits after trimming: " 412 " gives "412", while "4.1" gives nothing.
std::optional<std::string> ClientBuild::normalized(const std::optional<std::string>& build) {
    if (!build) {
        return std::nullopt;
    }
    auto trimmed = trimWhitespace(*build);
    // all_of is true for an empty string, hence the separate empty test below.
    const bool digitsOnly =
        std::all_of(trimmed.begin(), trimmed.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
    if (trimmed.empty() || trimmed.size() > kMaximumDigits || !digitsOnly) {
        return std::nullopt;
    }
    return trimmed;
}

std::optional<std::string> ClientBuild::current() {
    // Read once, on the first call, with thread-safe initialization; a failed lookup is kept as
    // well, so it is not retried in this process.
    static const std::optional<std::string> build = loadBuildOfRunningApplication();
    return build;
}

void ClientBuild::apply(const std::optional<std::string>& build, URLRequest& request) {
    // The platform header is set even when the build is absent or unusable.
    request.setHeader(platformHeader, platform);
    if (const auto normalizedBuild = normalized(build)) {
        request.setHeader(buildHeader, *normalizedBuild);
    }
}

}  // namespace ruzovired
