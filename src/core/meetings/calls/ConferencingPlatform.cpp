/*
 * Answers every question about a conferencing platform from one static table with a row per
 * platform. The enum value is the row's index, so display texts and identities come from a direct
 * lookup, while the searches try the platforms in turn and compare identities through matches.
 * platformForJoinProvider stands apart: it maps the feed's provider names with its own fixed list
 * and does not consult the table.
 */
#include "meetings/calls/ConferencingPlatform.h"

#include <algorithm>

#include "meetings/calls/IdentityMatch.h"
#include "support/Text.h"

namespace ruzovired {
namespace {

struct PlatformRow {
    std::string_view displayName;
    std::string_view callNoun;
    std::vector<std::string_view> bundleIDs;
    std::vector<std::string_view> linuxIdentities;
};

// In declaration order; a new client of a platform is one more identity in its row.
const std::vector<PlatformRow>& platformRows() {
    // Row order must follow the enum: a row added or moved on one side only gives platforms each
    // other's names and identities. "com.microsoft.teams2" needs its own entry because it does not
    // continue "com.microsoft.teams" with a ".".
    static const std::vector<PlatformRow> rows{
        {"Zoom", "Zoom meeting", {"us.zoom.xos"}, {"zoom", "us.zoom.Zoom"}},
        {"Teams",
         "Teams meeting",
         {"com.microsoft.teams2", "com.microsoft.teams"},
         {"teams", "teams-insiders", "teams-for-linux", "com.microsoft.Teams",
          "com.github.IsmaelMartinez.teams_for_linux"}},
        {"FaceTime", "FaceTime call", {"com.apple.FaceTime"}, {}},
        {"Webex",
         "Webex meeting",
         {"Cisco-Systems.Spark", "com.cisco.webexmeetingsapp"},
         {"CiscoCollabHost"}},
        {"Google Meet", "Google Meet call", {"com.google.meet"}, {}},
        {"Slack", "Slack huddle", {"com.tinyspeck.slackmacgap"}, {"slack", "com.slack.Slack"}},
    };
    return rows;
}

const PlatformRow& rowOf(ConferencingPlatform platform) {
    // at() throws std::out_of_range for an enum value without a row, where operator[] would read
    // past the end.
    return platformRows().at(static_cast<std::size_t>(platform));
}

bool matchesAny(const std::vector<std::string_view>& known, std::string_view bundleID) {
    // An empty list matches nothing, so FaceTime and Google Meet, which have no Linux identities,
    // are found by their bundle identifiers alone.
    return std::any_of(known.begin(), known.end(),
                       [bundleID](std::string_view identity) { return identityMatches(bundleID, identity); });
}

}  // namespace

std::string_view displayName(ConferencingPlatform platform) {
    return rowOf(platform).displayName;
}

std::string_view callNoun(ConferencingPlatform platform) {
    return rowOf(platform).callNoun;
}

const std::vector<std::string_view>& bundleIDs(ConferencingPlatform platform) {
    // Refers into the static table, so callers may keep the reference.
    return rowOf(platform).bundleIDs;
}

const std::vector<std::string_view>& linuxIdentities(ConferencingPlatform platform) {
    return rowOf(platform).linuxIdentities;
}

std::optional<ConferencingPlatform> platformForJoinProvider(std::optional<std::string_view> joinProvider) {
    if (!joinProvider) {
        return std::nullopt;
    }
    // Only letter case is evened out: "Google_Meet" is found, but "googleMeet", the platform's own
    // raw text, becomes "googlemeet" and gives nothing.
    const std::string provider = asciiLowercase(std::string(*joinProvider));
    if (provider == "zoom") {
        return ConferencingPlatform::zoom;
    }
    if (provider == "google_meet") {
        return ConferencingPlatform::googleMeet;
    }
    if (provider == "teams") {
        return ConferencingPlatform::teams;
    }
    if (provider == "webex") {
        return ConferencingPlatform::webex;
    }
    return std::nullopt;
}

bool matches(ConferencingPlatform platform, std::string_view bundleID) {
    const auto& row = rowOf(platform);
    // Both lists are tried whatever system the identity comes from. Neither side is lowered, so
    // "slack" matches and "SLACK" does not.
    return matchesAny(row.bundleIDs, bundleID) || matchesAny(row.linuxIdentities, bundleID);
}

bool isActive(ConferencingPlatform platform, const std::set<std::string>& ids) {
    // One matching identity is enough; an empty set is never active.
    return std::any_of(ids.begin(), ids.end(),
                       [platform](const std::string& id) { return matches(platform, id); });
}

std::optional<ConferencingPlatform> platformForBundleID(std::string_view bundleID) {
    // The search ends at the first match, so if two platforms ever shared an identity, the earlier
    // one would get it.
    for (const auto platform : allCases<ConferencingPlatform>()) {
        if (matches(platform, bundleID)) {
            return platform;
        }
    }
    return std::nullopt;
}

std::optional<ConferencingPlatform> outputting(const std::set<std::string>& ids,
                                               const std::set<ConferencingPlatform>& excluding) {
    // The outer loop runs over platforms, not identities, so platform order decides: for "slack"
    // and "teams" the set yields "slack" first, yet Teams is returned. With Teams excluded the
    // answer is Slack.
    for (const auto platform : allCases<ConferencingPlatform>()) {
        if (excluding.count(platform) == 0 && isActive(platform, ids)) {
            return platform;
        }
    }
    return std::nullopt;
}

}  // namespace ruzovired
