#include "chrome/KitContrast.h"

#include <algorithm>
#include <cmath>

namespace ruzovired::KitContrast {
namespace {

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

bool legibleOver(const QColor& surface, double opacity, const QColor& behind, std::span<const Ink> inks) {
    QColor laid = surface;
    laid.setAlphaF(static_cast<float>(surface.alphaF() * opacity));
    const QColor ground = composited(laid, behind);
    return std::all_of(inks.begin(), inks.end(),
                       [&ground](const Ink& ink) { return ratio(ink.colour, ground) >= ink.needed; });
}

bool legibleAt(const QColor& surface, double opacity, std::span<const Ink> inks) {
    return legibleOver(surface, opacity, Qt::black, inks) && legibleOver(surface, opacity, Qt::white, inks);
}

}  // namespace

double luminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

QColor composited(const QColor& over, const QColor& under) {
    const QColor top = over.toRgb();
    const QColor bottom = under.toRgb();
    const double alpha = top.alphaF();
    const auto mix = [alpha](double a, double b) { return static_cast<float>(a * alpha + b * (1 - alpha)); };
    return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()),
                            mix(top.blueF(), bottom.blueF()), bottom.alphaF());
}

double ratio(const QColor& ink, const QColor& ground) {
    const double a = luminance(composited(ink, ground));
    const double b = luminance(ground);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

double legibleOpacity(const QColor& surface, std::span<const Ink> inks) {
    // A light ink loses contrast as a dark surface thins over white and may win it back near
    // nothing: the least opacity is where, going down from opaque, the first ink fails. Hundredths
    // are as fine as a person can see.
    constexpr int kSteps = 100;
    int legible = kSteps;
    while (legible > 0 && legibleAt(surface, static_cast<double>(legible - 1) / kSteps, inks)) {
        --legible;
    }
    return static_cast<double>(legible) / kSteps;
}

}  // namespace ruzovired::KitContrast
