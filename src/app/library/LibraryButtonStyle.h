#pragma once

#include <QtCore/QMarginsF>
#include <QtCore/QSizeF>
#include <QtGui/QFont>

#include "library/AdaptiveColor.h"

class QPainter;
class QRectF;
class QString;
class QWidget;

namespace ruzovired {

// The small flat button look of the library and the smaller windows: an 11 px semibold label on a
// rounded tag, 0.7 opacity while pressed, no hover look. A disabled button looks the same whatever
// its kind: a title dimmer than any kind's yet legible, on a sunken fill inside a half-strength
// border. A value.
struct LibraryButtonStyle {
    enum class Kind { normal, ghost, danger };

    struct Colors {
        AdaptiveColor text;
        AdaptiveColor fill;
        AdaptiveColor outline;
        bool operator==(const Colors&) const = default;
    };

    static constexpr double kCornerRadius = 6;
    static constexpr double kPressedOpacity = 0.7;
    static constexpr double kDisabledBorderOpacity = 0.5;

    Kind kind = Kind::normal;

    static QFont font();
    static QMarginsF padding() { return {9, 4, 9, 4}; }
    Colors colors(bool enabled) const;
    QSizeF sizeFor(const QString& label) const;
    void paint(QPainter& painter, const QRectF& rect, const QString& label, const QWidget* scheme,
               bool enabled, bool pressed) const;
};

}  // namespace ruzovired
