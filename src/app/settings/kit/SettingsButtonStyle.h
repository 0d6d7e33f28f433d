#pragma once

#include <QtCore/QMarginsF>
#include <QtCore/QSizeF>
#include <QtGui/QColor>
#include <QtGui/QFont>

#include "settings/kit/SettingsInk.h"

class QPainter;
class QRectF;
class QString;

namespace ruzovired {

// The button look of the settings panes: a 13.04 label on a white-faced rounded rectangle with a
// hairline, in the risk colour for a risky action. 0.55 opacity when disabled (pressed or not),
// else 0.7 while pressed; no hover look. A value.
struct SettingsButtonStyle {
    static constexpr double kCornerRadius = 6;
    static constexpr double kPressedOpacity = 0.7;
    static constexpr double kDisabledOpacity = 0.55;

    bool isRisk = false;

    static QFont font();
    static QMarginsF padding() { return {10, 3, 10, 3}; }
    static double opacity(bool enabled, bool pressed);
    QColor textColor(const SettingsInk& ink) const;
    QSizeF sizeFor(const QString& label) const;
    void paint(QPainter& painter, const QRectF& rect, const QString& label, const SettingsInk& ink,
               bool enabled, bool pressed) const;
};

}  // namespace ruzovired
