#include "halo/cards/stuck/HaloWarnDot.h"

#include "library/LibraryPalette.h"

namespace ruzovired {

HaloWarnDot::HaloWarnDot(QWidget* parent) : HaloDot(LibraryPalette::statusWarn(), parent) {}

}  // namespace ruzovired
