/*
 * Reads a signed feed's XML into releases and picks the one to offer. parse() drops what does not
 * decode, one archive or release at a time, so candidate() meets only digit-only builds in the
 * feed and can compare them without further checks. Builds are compared as digit strings and not
 * converted to integers, so a long one cannot overflow.
 */
#include "updates/UpdateFeed.h"

#include <sys/utsname.h>

#include <algorithm>
#include <charconv>
#include <pugixml.hpp>

#include "configuration/AppEnvironment.h"
#include "support/Text.h"
#include "updates/UpdateFetchError.h"

namespace ruzovired {
namespace {

// The digit check refuses signs, spaces and an empty text; from_chars then refuses values over 64
// bits. "007" gives 7, "0" gives nothing.
std::optional<std::uint64_t> decodeArchiveLength(std::string_view text) {
    if (!isBuildNumber(text)) {
        return std::nullopt;
    }
    std::uint64_t length = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (error != std::errc() || end != text.data() + text.size() || length == 0) {
        return std::nullopt;
    }
    return length;
}

// https anywhere; plain http only to this computer, for local test servers.
bool isFetchableArchiveURL(const Url& url) {
    const std::string scheme = asciiLowercase(url.scheme());
    return scheme == "https" || (scheme == "http" && isLoopbackHost(url.host()));
}

// A missing attribute reads as an empty string and so takes the same path as an empty one.
std::optional<UpdateArchive> decodeArchive(const pugi::xml_node& node) {
    const std::string arch = node.attribute("arch").as_string();
    const auto url = Url::parse(node.attribute("url").as_string());
    const auto length = decodeArchiveLength(node.attribute("length").as_string());
    const auto signature = UpdatePublicKey::decodeSignature(node.attribute("signature").as_string());
    if (arch.empty() || !url || !isFetchableArchiveURL(*url) || !length || !signature) {
        return std::nullopt;
    }
    return UpdateArchive{arch, *url, *length, *signature};
}

std::optional<UpdateFeed::Release> decodeRelease(const pugi::xml_node& node) {
    UpdateFeed::Release release{
        node.attribute("build").as_string(), node.attribute("version").as_string(), {}};
    if (!isBuildNumber(release.build) || release.version.empty()) {
        return std::nullopt;
    }
    // A release whose archives all fail to decode is kept with an empty list; candidate() passes
    // over it.
    for (const auto& child : node.children("archive")) {
        if (auto archive = decodeArchive(child)) {
            release.archives.push_back(std::move(*archive));
        }
    }
    return release;
}

std::string_view withoutLeadingZeros(std::string_view digits) {
    const auto first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : digits.substr(first);
}

}  // namespace

bool isBuildNumber(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Both texts must be digits only. With leading zeros gone, the longer number is the larger, and at
// equal length text order is number order: "0099" against "100" is 2 digits against 3, so -1;
// "4100" against "4099" differs first at '1' over '0', so 1.
int compareBuildNumbers(std::string_view left, std::string_view right) {
    left = withoutLeadingZeros(left);
    right = withoutLeadingZeros(right);
    if (left.size() != right.size()) {
        return left.size() < right.size() ? -1 : 1;
    }
    return left.compare(right) < 0 ? -1 : (left == right ? 0 : 1);
}

UpdateFeed UpdateFeed::parse(std::string_view verifiedXml) {
    pugi::xml_document document;
    const auto result = document.load_buffer(verifiedXml.data(), verifiedXml.size(), pugi::parse_default);
    if (!result) {
        throw UpdateFetchError(UpdateFetchError::NotAFeed{result.description()});
    }
    const auto root = document.document_element();
    if (std::string_view(root.name()) != "updates") {
        throw UpdateFetchError(UpdateFetchError::NotAFeed{"its top element is not <updates>"});
    }
    std::vector<Release> releases;
    for (const auto& node : root.children("release")) {
        if (auto release = decodeRelease(node)) {
            releases.push_back(std::move(*release));
        }
    }
    return UpdateFeed(std::move(releases));
}

std::optional<UpdateCandidate> UpdateFeed::candidate(std::string_view machine,
                                                     std::string_view runningBuild) const {
    std::optional<UpdateCandidate> best;
    for (const auto& release : releases_) {
        const auto archive = std::find_if(release.archives.begin(), release.archives.end(),
                                          [&](const UpdateArchive& each) { return each.arch == machine; });
        if (archive == release.archives.end()) {
            continue;
        }
        // Strictly greater, so of two releases with the same build the earlier in the feed wins.
        if (!best || compareBuildNumbers(release.build, best->build) > 0) {
            best = UpdateCandidate{release.build, release.version, *archive};
        }
    }
    // With 4099 running on x86_64, a feed of 4100 for aarch64 only and 4098 for x86_64 leaves best
    // at 4098, so nothing is offered.
    if (!best || !isBuildNumber(runningBuild) || compareBuildNumbers(best->build, runningBuild) <= 0) {
        return std::nullopt;
    }
    return best;
}

// The empty name returned on failure matches no archive, since decodeArchive refuses an empty
// arch, so candidate() then offers nothing.
std::string UpdateFeed::runningMachine() {
    utsname names{};
    if (uname(&names) != 0) {
        return {};
    }
    return names.machine;
}

}  // namespace ruzovired
