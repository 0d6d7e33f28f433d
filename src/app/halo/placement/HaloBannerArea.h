#pragma once

#include <optional>
#include <string_view>

namespace ruzovired {

// The band where the desktop shows its notification banners at the top of a screen: centred,
// `width` wide, reaching `height` below the top bar. The Halo's preset places keep clear of it, so
// that a banner (ours too) never covers the card. A plain value.
struct HaloBannerArea {
    double width = 0;
    double height = 0;

    // From the desktop's names as XDG_CURRENT_DESKTOP lists them (colon-separated): GNOME Shell
    // shows its banners at the top centre; the other desktops show theirs in a corner the Halo's
    // presets leave alone, or let the user move them, so they give nothing.
    static std::optional<HaloBannerArea> forDesktop(std::string_view currentDesktops);

    bool operator==(const HaloBannerArea&) const = default;
};

}  // namespace ruzovired
