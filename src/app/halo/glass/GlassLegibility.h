#pragma once

#include <QtGui/QColor>

#include "appearance/ColorScheme.h"

namespace ruzovired::GlassLegibility {

// How opaque a glass surface must stay so that what is written on it can be read over any desktop:
// no blur exists here, so a window behind shows through the text as it is. Each floor is the least
// opacity at which the kit's inks drawn there keep their contrast (text 4.5:1, glyphs 3:1) with the
// surface laid over black and over white. Computed once per scheme and colour; main thread only.

// The Halo's cards and pill on their panel colour.
double haloFloor(ColorScheme scheme);
// A window's backdrop of the given surface colour, under the library's and the settings' inks.
double windowFloor(const QColor& surface, ColorScheme scheme);

}  // namespace ruzovired::GlassLegibility
