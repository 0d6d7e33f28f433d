#pragma once

#include <QtGui/QColor>

#include "appearance/ColorScheme.h"

class QWidget;

namespace ruzovired {

// A palette colour with a value for each colour scheme, resolved when drawn (a fixed colour holds
// the same value twice). Immutable; safe to read from any thread.
class AdaptiveColor {
  public:
    AdaptiveColor(QColor dark, QColor light) : dark_(dark), light_(light) {}
    static AdaptiveColor fixed(QColor color) { return AdaptiveColor(color, color); }

    QColor dark() const { return dark_; }
    QColor light() const { return light_; }
    QColor resolved(ColorScheme scheme) const { return scheme == ColorScheme::light ? light_ : dark_; }
    // The value for the scheme the widget draws in.
    QColor resolved(const QWidget* widget) const;
    // The same colour drawn at an opacity (its own opacity times the given one); keeps adaptivity.
    AdaptiveColor withOpacity(double opacity) const;

    bool operator==(const AdaptiveColor&) const = default;

  private:
    QColor dark_;
    QColor light_;
};

}  // namespace ruzovired
