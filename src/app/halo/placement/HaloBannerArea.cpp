#include "halo/placement/HaloBannerArea.h"

namespace ruzovired {

namespace {

// GNOME Shell 43's banner: 34em of its 11 pt stage font wide with a 4 px margin each side; one
// collapsed banner (title and a line of body, 64 px at least) with its margin and shadow reaches
// about 80 px below the top bar. An expanded one is taller, but the pointer is on it then.
constexpr HaloBannerArea kGnomeShellBanner{34 * 11 * 96.0 / 72 + 2 * 4, 80};

bool listsDesktop(std::string_view desktops, std::string_view wanted) {
    while (!desktops.empty()) {
        const auto colon = desktops.find(':');
        if (desktops.substr(0, colon) == wanted) {
            return true;
        }
        desktops = colon == std::string_view::npos ? std::string_view() : desktops.substr(colon + 1);
    }
    return false;
}

}  // namespace

std::optional<HaloBannerArea> HaloBannerArea::forDesktop(std::string_view currentDesktops) {
    // GNOME Flashback names GNOME too, but its notification daemon shows banners in a corner.
    if (listsDesktop(currentDesktops, "GNOME") && !listsDesktop(currentDesktops, "GNOME-Flashback")) {
        return kGnomeShellBanner;
    }
    return std::nullopt;
}

}  // namespace ruzovired
