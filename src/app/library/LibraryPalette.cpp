/*
 * Defines the palette's accessors through one macro, each holding a function-local static colour.
 * Some entries are built from others: the ink colours reuse the dark value of their status colour,
 * and the quiet fills and `okBorder` are status colours at a lower opacity. Calling the accessor
 * builds the source colour first, so the order of first use does not matter. Changing a status
 * colour therefore changes the entries derived from it too.
 */
#include "library/LibraryPalette.h"

#include "appearance/AppearanceService.h"

namespace ruzovired::LibraryPalette {
namespace {

// Channels are fractions from 0 to 1, not 0 to 255, and alpha defaults to opaque.
QColor paletteRgb(double r, double g, double b, double a = 1) {
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
                            static_cast<float>(a));
}

// Translucent black darkens whatever lies beneath, so one light-scheme entry works on several
// backgrounds.
QColor paletteBlack(double opacity) {
    return paletteRgb(0, 0, 0, opacity);
}

// The counterpart for dark backgrounds, which it lightens; at opacity 1 it is plain white.
QColor paletteWhite(double opacity) {
    return paletteRgb(1, 1, 1, opacity);
}

}  // namespace

// The colour arguments are variadic because an entry passes either two colours, dark and light, or
// one finished `AdaptiveColor` that is copied. Commas inside a nested call such as `paletteRgb(0,
// 0, 0)` do not split the arguments. The returned reference stays valid until the statics are
// destroyed at exit.
#define ORVIK_PALETTE_MEMBER(name, ...)                \
    const AdaptiveColor& name() {                      \
        static const AdaptiveColor color(__VA_ARGS__); \
        return color;                                  \
    }

// The dark value comes first and the light one second. Both are a `QColor`, so swapping them would
// still compile: here 0.0196 red is the near-black dark background and 0.9647 the near-white light
// one.
ORVIK_PALETTE_MEMBER(bgBase, paletteRgb(0.0196, 0.0458, 0.0466), paletteRgb(0.9647, 0.9647, 0.9686))
ORVIK_PALETTE_MEMBER(bgSunken, paletteRgb(0.0302, 0.0632, 0.0636), paletteRgb(0.9412, 0.9412, 0.949))
ORVIK_PALETTE_MEMBER(panelSurface, paletteRgb(0.0361, 0.0669, 0.0684), paletteRgb(0.9647, 0.9647, 0.9686))
ORVIK_PALETTE_MEMBER(surface, paletteRgb(0.0507, 0.085, 0.0849), paletteRgb(0.9255, 0.9255, 0.9333))
ORVIK_PALETTE_MEMBER(surface2, paletteRgb(0.0769, 0.112, 0.1114), paletteRgb(0.8863, 0.8863, 0.898))
ORVIK_PALETTE_MEMBER(accent, paletteRgb(0.9011, 0.6057, 0.141), paletteRgb(0.9011, 0.6057, 0.141))
ORVIK_PALETTE_MEMBER(accentInk, paletteRgb(0.9011, 0.6057, 0.141), paletteRgb(0.6051, 0.3243, 0.0))

ORVIK_PALETTE_MEMBER(border, paletteRgb(0.1109, 0.15, 0.1483), paletteBlack(0.09))
ORVIK_PALETTE_MEMBER(borderStrong, paletteRgb(0.1979, 0.2391, 0.2355), paletteBlack(0.16))
ORVIK_PALETTE_MEMBER(surfaceHover, paletteRgb(0.1109, 0.15, 0.1483), paletteBlack(0.09))
ORVIK_PALETTE_MEMBER(content, paletteRgb(0.8739, 0.8949, 0.8897), paletteBlack(0.85))
ORVIK_PALETTE_MEMBER(contentMuted, paletteRgb(0.6203, 0.6537, 0.6466), paletteBlack(0.64))
ORVIK_PALETTE_MEMBER(contentFaint, paletteRgb(0.533, 0.5729, 0.5657), paletteBlack(0.56))
ORVIK_PALETTE_MEMBER(contentDisabled, paletteWhite(0.38), paletteBlack(0.48))

ORVIK_PALETTE_MEMBER(placeholder, paletteWhite(0.36), paletteBlack(0.44))

ORVIK_PALETTE_MEMBER(hairline, paletteWhite(0.07), paletteBlack(0.1))
ORVIK_PALETTE_MEMBER(rowHover, paletteWhite(0.07), paletteBlack(0.055))
ORVIK_PALETTE_MEMBER(listRowHover, paletteWhite(0.05), paletteBlack(0.04))
ORVIK_PALETTE_MEMBER(menuGlassFill, paletteWhite(0.07), paletteBlack(0.045))

ORVIK_PALETTE_MEMBER(accent400, AdaptiveColor::fixed(paletteRgb(0.9298, 0.6979, 0.3002)))
ORVIK_PALETTE_MEMBER(statusOk, AdaptiveColor::fixed(paletteRgb(0.3162, 0.7408, 0.5212)))
ORVIK_PALETTE_MEMBER(statusWarn, AdaptiveColor::fixed(paletteRgb(0.8675, 0.5936, 0.1879)))
ORVIK_PALETTE_MEMBER(statusRisk, AdaptiveColor::fixed(paletteRgb(0.914, 0.3994, 0.3582)))
ORVIK_PALETTE_MEMBER(onAccent, AdaptiveColor::fixed(paletteRgb(0.0059, 0.0219, 0.0224)))

ORVIK_PALETTE_MEMBER(statusOkInk, statusOk().dark(), paletteRgb(0.1639, 0.4094, 0.2824))
ORVIK_PALETTE_MEMBER(statusWarnInk, statusWarn().dark(), paletteRgb(0.4937, 0.332, 0.0927))
ORVIK_PALETTE_MEMBER(statusRiskInk, statusRisk().dark(), paletteRgb(0.5889, 0.2498, 0.2228))
// The fill under white text on a prominent destructive button: the risk colour deep enough to read.
ORVIK_PALETTE_MEMBER(riskProminent, AdaptiveColor::fixed(paletteRgb(0.7312, 0.3195, 0.2866)))

ORVIK_PALETTE_MEMBER(okQuiet, statusOk().withOpacity(0.16))
ORVIK_PALETTE_MEMBER(okBorder, statusOk().withOpacity(0.4))
ORVIK_PALETTE_MEMBER(warnQuiet, statusWarn().withOpacity(0.16))
ORVIK_PALETTE_MEMBER(riskQuiet, statusRisk().withOpacity(0.18))

ORVIK_PALETTE_MEMBER(white, AdaptiveColor::fixed(paletteWhite(1)))

#undef ORVIK_PALETTE_MEMBER

bool drawsLight(const QWidget* widget) {
    // Asks the same service that `AdaptiveColor::resolved` uses for a widget.
    return AppearanceService::drawsLight(widget);
}

}  // namespace ruzovired::LibraryPalette
