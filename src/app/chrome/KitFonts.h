#pragma once

#include <QtGui/QFont>

namespace ruzovired {

// The application's fonts: the bundled Liberation Sans, registered from the resources on first use.
// Sizes are logical pixels, set as points through the primary screen's logical DPI (96 without a
// screen). Semibold and medium take the nearest face the files have. Digits of one width need no
// other face: the sans face's figures are already tabular, and a typewriter face would be a third
// wider and read as typed. Main thread only.
namespace KitFonts {

enum class Weight { regular, medium, semibold, bold };

inline constexpr const char* kSansFamily = "Liberation Sans";

// Registers the bundled fonts with the application (once).
void registerBundled();
// The font of that size in logical pixels and weight.
QFont font(double pixels, Weight weight = Weight::regular);
// The same with digits of one width, for times, sizes and counts that change in place.
QFont monospacedDigits(double pixels, Weight weight = Weight::regular);
double logicalDpi();

}  // namespace KitFonts

}  // namespace ruzovired
