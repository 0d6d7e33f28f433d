#pragma once

#include <optional>
#include <string>

#include <QtGui/QColor>

#include "settings/kit/SettingsInk.h"

class QPainter;
class QPointF;

namespace ruzovired {

// The 7-point dot that stands for a calendar: its own colour when the text reads as one, else the
// faint ink. Pure; main thread for painting.
namespace CalendarDot {

inline constexpr double kDiameter = 7;

QColor color(const std::optional<std::string>& colorHex, const SettingsInk& ink);
// Paints the dot centred on a point.
void paint(QPainter& painter, const QPointF& centre, const QColor& colour);

}  // namespace CalendarDot

}  // namespace ruzovired
