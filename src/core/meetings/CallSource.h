#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "meetings/ConferencingPlatform.h"
#include "support/RawValue.h"

namespace ruzovired {

// Where a detected call's audio comes from: a conferencing application or a web browser (which
// browser is not part of the value).
class CallSource {
  public:
    static constexpr CallSource platform(ConferencingPlatform platform) { return CallSource(platform); }
    static constexpr CallSource browser() { return CallSource(std::nullopt); }

    // The platform of a platform source; nothing for the browser.
    constexpr std::optional<ConferencingPlatform> platform() const { return platform_; }
    constexpr bool isBrowser() const { return !platform_.has_value(); }
    // The platform's text, or "browser".
    constexpr std::string_view logName() const { return platform_ ? rawValue(*platform_) : "browser"; }

    friend constexpr bool operator==(const CallSource&, const CallSource&) = default;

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
