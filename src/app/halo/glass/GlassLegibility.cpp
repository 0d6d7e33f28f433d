#include "halo/glass/GlassLegibility.h"

#include <map>
#include <tuple>
#include <vector>

#include "chrome/KitContrast.h"
#include "library/LibraryPalette.h"
#include "settings/kit/SettingsInk.h"

namespace ruzovired::GlassLegibility {
namespace {

using KitContrast::Ink;

// What the Halo writes on its platter: titles, times and the clock; the muted lines and the pause
// glyph; the faint notes and shortcuts; a warning's line; the title of a switched-off control,
// which need only stay legible.
std::vector<Ink> haloInks(ColorScheme scheme) {
    namespace P = LibraryPalette;
    return {
        {P::content().resolved(scheme), KitContrast::kBodyText},
        {P::contentMuted().resolved(scheme), KitContrast::kBodyText},
        {P::contentFaint().resolved(scheme), KitContrast::kBodyText},
        {P::statusWarnInk().resolved(scheme), KitContrast::kBodyText},
        {P::contentDisabled().resolved(scheme), KitContrast::kLargeTextOrGlyph},
    };
}

// A window's text is the Halo's and the settings panes', whose group headings are in the faint ink.
std::vector<Ink> windowInks(ColorScheme scheme) {
    auto inks = haloInks(scheme);
    const SettingsInk ink{scheme};
    inks.push_back({ink.content(), KitContrast::kBodyText});
    inks.push_back({ink.contentMuted(), KitContrast::kBodyText});
    inks.push_back({ink.contentFaint(), KitContrast::kBodyText});
    return inks;
}

double memoised(const QColor& surface, ColorScheme scheme, bool window) {
    static std::map<std::tuple<QRgb, ColorScheme, bool>, double> floors;
    const auto key = std::make_tuple(surface.rgba(), scheme, window);
    const auto found = floors.find(key);
    if (found != floors.end()) {
        return found->second;
    }
    const auto inks = window ? windowInks(scheme) : haloInks(scheme);
    return floors.emplace(key, KitContrast::legibleOpacity(surface, inks)).first->second;
}

}  // namespace

double haloFloor(ColorScheme scheme) {
    return memoised(LibraryPalette::panelSurface().resolved(scheme), scheme, false);
}

double windowFloor(const QColor& surface, ColorScheme scheme) {
    return memoised(surface, scheme, true);
}

}  // namespace ruzovired::GlassLegibility
