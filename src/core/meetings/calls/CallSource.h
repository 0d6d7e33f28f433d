#pragma once

#include <array>
#include <compare>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "meetings/calls/ConferencingPlatform.h"
#include "support/RawValue.h"

namespace ruzovired {

// Where a detected call's audio comes from: a conferencing application or a web browser (which
// browser is not part of the value). A value; its lookups are pure and may run on any thread.
class CallSource {
  public:
    static constexpr CallSource platform(ConferencingPlatform platform) { return CallSource(platform); }
    static constexpr CallSource browser() { return CallSource(std::nullopt); }

    // Every source in search order: the platforms in declaration order, then the browser.
    static const std::vector<CallSource>& all();
    // The other desktop system's identifiers of the six browsers it knew (the Linux identities of
    // every browser are consulted by the lookups as well).
    static const std::set<std::string>& browserBundleIDs();
    // True when the identity is a known browser's, or one followed by "." and more, whatever the case.
    static bool isBrowser(std::string_view bundleID);
    // The name of the first browser ("Chrome", "Firefox", ...) the identity matches.
    static std::optional<std::string_view> browserName(std::string_view bundleID);
    // The first source of all() that is not excluded and holds input in the set.
    static std::optional<CallSource> first(const std::set<std::string>& ids,
                                           const std::set<CallSource>& excluding);
    // Every source of all() that holds input in the set.
    static std::set<CallSource> holding(const std::set<std::string>& ids);

    // The platform of a platform source; nothing for the browser.
    constexpr std::optional<ConferencingPlatform> platform() const { return platform_; }
    constexpr bool isBrowser() const { return !platform_.has_value(); }
    // The platform's text, or "browser".
    constexpr std::string_view logName() const { return platform_ ? rawValue(*platform_) : "browser"; }
    // True when an identity of the set is this source's.
    bool isActive(const std::set<std::string>& ids) const;

    friend constexpr bool operator==(const CallSource&, const CallSource&) = default;
    friend constexpr auto operator<=>(const CallSource&, const CallSource&) = default;

  private:
    constexpr explicit CallSource(std::optional<ConferencingPlatform> platform) : platform_(platform) {}

    std::optional<ConferencingPlatform> platform_;
};

template <>
struct RawValues<CallSource> {
    static constexpr auto entries = std::to_array<std::pair<CallSource, std::string_view>>({
        {CallSource::platform(ConferencingPlatform::zoom), "zoom"},
        {CallSource::platform(ConferencingPlatform::teams), "teams"},
        {CallSource::platform(ConferencingPlatform::facetime), "facetime"},
        {CallSource::platform(ConferencingPlatform::webex), "webex"},
        {CallSource::platform(ConferencingPlatform::googleMeet), "googleMeet"},
        {CallSource::platform(ConferencingPlatform::slack), "slack"},
        {CallSource::browser(), "browser"},
    });
};

}  // namespace ruzovired
