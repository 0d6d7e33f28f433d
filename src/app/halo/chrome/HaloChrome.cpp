/*
 * Defines the shared card fonts, each a function returning a reference to one lasting object.
 */
#include "halo/chrome/HaloChrome.h"

#include "chrome/KitFonts.h"
#include "chrome/PanelChrome.h"

namespace ruzovired::HaloChrome {

using KitFonts::Weight;

const QFont& title() {
    return PanelChrome::title();
}

// The arguments after the name are pasted behind `KitFonts::`, so `meta` calls
// `KitFonts::monospacedDigits(11.76)`. Weights inside them are not qualified that way and rely on
// the using-declaration above.
#define ORVIK_HALO_FONT(name, ...)                       \
    const QFont& name() {                                \
        static const QFont font = KitFonts::__VA_ARGS__; \
        return font;                                     \
    }

ORVIK_HALO_FONT(meta, monospacedDigits(11.76))
ORVIK_HALO_FONT(disclosure, font(12.5))
ORVIK_HALO_FONT(who, font(11.5))
ORVIK_HALO_FONT(countdown, monospacedDigits(34, Weight::medium))
ORVIK_HALO_FONT(clock, monospacedDigits(13, Weight::medium))
ORVIK_HALO_FONT(chip, monospacedDigits(11.5, Weight::semibold))
ORVIK_HALO_FONT(item, font(12.5))
ORVIK_HALO_FONT(itemByline, font(11))
ORVIK_HALO_FONT(itemLink, font(11.5))

#undef ORVIK_HALO_FONT

}  // namespace ruzovired::HaloChrome
