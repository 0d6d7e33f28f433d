#pragma once

#include <span>

#include <QtGui/QColor>

// Contrast arithmetic after WCAG 2: luminance, laying a translucent colour onto another, the ratio
// of two colours and the least opacity that keeps inks legible. Pure functions, safe on any thread.
namespace ruzovired::KitContrast {

// The contrast a reader needs, as WCAG 2 level AA asks it: body text against what lies behind it,
// and large text or a glyph or control that must be made out.
inline constexpr double kBodyText = 4.5;
inline constexpr double kLargeTextOrGlyph = 3.0;

// An ink drawn on a surface and the contrast it needs there.
struct Ink {
    QColor colour;
    double needed = kBodyText;
};

// The relative luminance of a colour's sRGB components (its alpha is ignored).
double luminance(const QColor& colour);
// `over`, at its own alpha, laid onto `under`; the result is as opaque as `under`.
QColor composited(const QColor& over, const QColor& under);
// The contrast of an ink (laid onto the ground at its alpha) against an opaque ground, 1 to 21.
double ratio(const QColor& ink, const QColor& ground);
// The least opacity, in hundredths, at which `surface` and every opacity above it keep each ink at
// its contrast whatever lies behind: the surface is laid at that opacity onto black and onto white,
// the inks onto the result. Is 1 when even the opaque surface cannot.
double legibleOpacity(const QColor& surface, std::span<const Ink> inks);

}  // namespace ruzovired::KitContrast
