#pragma once

#include "library/AdaptiveColor.h"

namespace ruzovired {

// The application's colour palette. Each member is built once on first use (thread-safe) and never
// changes; adaptive members resolve for the scheme they are drawn in (`drawsLight`).
namespace LibraryPalette {

const AdaptiveColor& bgBase();
const AdaptiveColor& bgSunken();
const AdaptiveColor& panelSurface();
const AdaptiveColor& surface();
const AdaptiveColor& surface2();
const AdaptiveColor& accent();
const AdaptiveColor& accentInk();

const AdaptiveColor& border();
const AdaptiveColor& borderStrong();
const AdaptiveColor& surfaceHover();
const AdaptiveColor& content();
const AdaptiveColor& contentMuted();
const AdaptiveColor& contentFaint();
// The title of a switched-off control: still legible at 3:1 on the sunken fill of either scheme,
// yet clearly dimmer than any switched-on title.
const AdaptiveColor& contentDisabled();
// The shapes that hold the place of content still loading: plain, but visible at 3:1 against the
// backgrounds of both schemes.
const AdaptiveColor& placeholder();

const AdaptiveColor& hairline();
const AdaptiveColor& rowHover();
const AdaptiveColor& listRowHover();
const AdaptiveColor& menuGlassFill();

const AdaptiveColor& accent400();
const AdaptiveColor& statusOk();
const AdaptiveColor& statusWarn();
const AdaptiveColor& statusRisk();
const AdaptiveColor& onAccent();

const AdaptiveColor& statusOkInk();
const AdaptiveColor& statusWarnInk();
const AdaptiveColor& statusRiskInk();
const AdaptiveColor& riskProminent();

const AdaptiveColor& okQuiet();
const AdaptiveColor& okBorder();
const AdaptiveColor& warnQuiet();
const AdaptiveColor& riskQuiet();

// Fixed white, for labels on a risk fill.
const AdaptiveColor& white();

// True when colours take their light value in this widget.
bool drawsLight(const QWidget* widget);

}  // namespace LibraryPalette

}  // namespace ruzovired
