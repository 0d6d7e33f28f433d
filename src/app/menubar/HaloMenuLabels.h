#pragma once

#include <string>

#include <QtCore/QString>
#include <QtGui/QFont>

#include "library/AdaptiveColor.h"

class QLabel;
class QWidget;

namespace ruzovired {

// Labels of the status menu's views: other people's text stays plain (no markup, no mnemonic),
// in a palette colour resolved for the widget's scheme. Main thread only.
namespace HaloMenuLabels {

// One line, cut with an ellipsis where `elide` says (Qt::ElideNone: wraps instead).
QLabel* plain(const std::string& text, const QFont& font, const AdaptiveColor& color, QWidget* parent,
              Qt::TextElideMode elide = Qt::ElideRight, int width = 272);
// Wrapping plain text.
QLabel* wrapping(const std::string& text, const QFont& font, const AdaptiveColor& color, QWidget* parent);

}  // namespace HaloMenuLabels

}  // namespace ruzovired
