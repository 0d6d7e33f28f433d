/*
 * Builds the version line in stages from up to three optional texts. Version and build are
 * trimmed, measured and joined first; the revision is then added only if it is well formed and the
 * longer line still fits. A revision that cannot be used leaves the line without it.
 */
#include "RuzoviredVersion.h"

#include <algorithm>

#include "support/Text.h"

namespace ruzovired::RuzoviredVersion {

namespace {

constexpr std::string_view kSeparator = " \u00b7 ";

// Taken as written: a revision with stray spaces or capitals is not one the build wrote.
bool isUsableRevision(std::optional<std::string_view> gitSHA) {
    if (!gitSHA || gitSHA->size() < 7 || gitSHA->size() > 12) {
        return false;
    }
    return std::all_of(gitSHA->begin(), gitSHA->end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::optional<std::string> baseText(const std::optional<std::string>& shortVersion,
                                    const std::optional<std::string>& build) {
    // The space and parentheses take 3 of the 40 characters, leaving 37 for both texts. One text
    // alone is already normalized.
    if (shortVersion && build) {
        return normalized(*shortVersion + " (" + *build + ")");
    }
    return shortVersion ? shortVersion : build;
}

std::optional<std::string_view> stringEntry(const PlistDictionary* info, std::string_view key) {
    const auto* value = info == nullptr ? nullptr : plistEntry<std::string>(*info, key);
    // The view points into the dictionary, which must outlive it.
    return value == nullptr ? std::nullopt : std::optional<std::string_view>(*value);
}

}  // namespace

std::optional<std::string> normalized(std::optional<std::string_view> text) {
    if (!text) {
        return std::nullopt;
    }
    // Trimmed before measuring, so surrounding spaces do not use up the limit.
    std::string trimmed = trimWhitespace(*text);
    if (trimmed.empty() || graphemeCount(trimmed) > maxLength) {
        return std::nullopt;
    }
    return trimmed;
}

std::optional<std::string> display(std::optional<std::string_view> shortVersion,
                                   std::optional<std::string_view> build,
                                   std::optional<std::string_view> gitSHA) {
    const auto shortText = normalized(shortVersion);
    const auto buildText = normalized(build);
    // A version and build too long together give nothing rather than a misleading half.
    auto base = baseText(shortText, buildText);
    if (!base || !isUsableRevision(gitSHA)) {
        return base;
    }
    // "0.4.2-dev" with build "4002" becomes "0.4.2-dev (abc1234)". With no version, the build
    // alone is the base: "4002 · abc1234".
    const std::string candidate = shortText && shortText->ends_with(devSuffix)
                                      ? *shortText + " (" + std::string(*gitSHA) + ")"
                                      : *base + std::string(kSeparator) + std::string(*gitSHA);
    auto withRevision = normalized(candidate);
    // If the revision makes the line too long, the base returns, and a "-dev" version shows its
    // build again.
    return withRevision ? withRevision : base;
}

std::optional<std::string> bundleDisplay(const PlistDictionary* info) {
    return display(stringEntry(info, InfoPlistKey::shortVersion),
                   stringEntry(info, InfoPlistKey::bundleVersion), stringEntry(info, gitSHAInfoKey));
}

}  // namespace ruzovired::RuzoviredVersion
