#pragma once

#include <QtGui/QFont>

namespace ruzovired {

// The application's fonts: the bundled Liberation Sans and Mono, registered from the resources on
// first use. Sizes are logical pixels, set as points through the primary screen's logical DPI (96
// without a screen). Semibold and medium take the nearest face the files have; monospaced digits are
// the monospaced family (the toolkit offers no font features). Main thread only.
namespace KitFonts {

enum class Weight { regular, medium, semibold, bold };
enum class Design { standard, monospaced };

inline constexpr const char* kSansFamily = "Liberation Sans";
inline constexpr const char* kMonoFamily = "Liberation Mono";

// Registers the bundled fonts with the application (once).
void registerBundled();
// The font of that size in logical pixels, weight and design.
QFont font(double pixels, Weight weight = Weight::regular, Design design = Design::standard);
// The same with digits of one width.
QFont monospacedDigits(double pixels, Weight weight = Weight::regular);
double logicalDpi();

}  // namespace KitFonts

}  // namespace ruzovired
