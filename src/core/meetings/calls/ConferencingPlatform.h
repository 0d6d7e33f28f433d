#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/RawValue.h"

namespace ruzovired {

// The known conferencing applications, in search order. Every lookup below is pure and may run on
// any thread; identities are other programs' text and are only ever compared.
enum class ConferencingPlatform { zoom, teams, facetime, webex, googleMeet, slack };

template <>
struct RawValues<ConferencingPlatform> {
    static constexpr auto entries = std::to_array<std::pair<ConferencingPlatform, std::string_view>>({
        {ConferencingPlatform::zoom, "zoom"},
        {ConferencingPlatform::teams, "teams"},
        {ConferencingPlatform::facetime, "facetime"},
        {ConferencingPlatform::webex, "webex"},
        {ConferencingPlatform::googleMeet, "googleMeet"},
        {ConferencingPlatform::slack, "slack"},
    });
};

// "Zoom", "Google Meet", ...
std::string_view displayName(ConferencingPlatform platform);
// What a call on the platform is called: "Zoom meeting", "Slack huddle", ...
std::string_view callNoun(ConferencingPlatform platform);
// The platform's application identifiers on the other desktop system, kept for the shared vocabulary.
const std::vector<std::string_view>& bundleIDs(ConferencingPlatform platform);
// What the sound server reports for the platform's clients here: application ids, Flatpak ids and
// executables.
const std::vector<std::string_view>& linuxIdentities(ConferencingPlatform platform);

// The platform a meeting feed's join provider names, whatever its letter case; nothing for an absent
// or unknown provider (no provider names FaceTime or Slack).
std::optional<ConferencingPlatform> platformForJoinProvider(std::optional<std::string_view> joinProvider);

// True when the identity is one of the platform's, or one of them followed by "." and more
// (a helper process of the application); case-sensitive.
bool matches(ConferencingPlatform platform, std::string_view bundleID);
// True when any identity of the set matches the platform.
bool isActive(ConferencingPlatform platform, const std::set<std::string>& ids);
// The first platform, in search order, that the identity matches.
std::optional<ConferencingPlatform> platformForBundleID(std::string_view bundleID);
// The first platform, in search order, not excluded and active in the set.
std::optional<ConferencingPlatform> outputting(const std::set<std::string>& ids,
                                               const std::set<ConferencingPlatform>& excluding);

}  // namespace ruzovired
