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

// The plain button look of panels: a label on a rounded tag whose colours follow the kind, the
// enabled flag and hovering; drawn at 0.7 opacity while pressed. A value; the widget that uses it
// keeps the hover state (only an enabled button becomes hovered).
struct PanelButtonStyle {
    enum class Kind { normal, primary, danger, dangerProminent };

    struct Colors {
        AdaptiveColor foreground;
        AdaptiveColor border;
        AdaptiveColor background;
        bool operator==(const Colors&) const = default;
    };

    static constexpr double kCornerRadius = 6;
    static constexpr double kPressedOpacity = 0.7;

    Kind kind = Kind::normal;
    bool fills = false;
    bool compact = false;

    QFont font() const;
    QMarginsF padding() const;
    Colors colors(bool enabled, bool hovered) const;
    QSizeF sizeFor(const QString& label) const;
    // Draws the whole button into `rect`, resolving colours for `scheme`'s widget.
    void paint(QPainter& painter, const QRectF& rect, const QString& label, const QWidget* scheme,
               bool enabled, bool hovered, bool pressed) const;
};

}  // namespace ruzovired
