/*
 * A HaloDot that starts in the palette's accent colour.
 */
#include "halo/cards/shared/HaloArmedDot.h"

#include "library/LibraryPalette.h"

namespace ruzovired {

HaloArmedDot::HaloArmedDot(QWidget* parent) : HaloDot(LibraryPalette::accent(), parent) {}

}  // namespace ruzovired
