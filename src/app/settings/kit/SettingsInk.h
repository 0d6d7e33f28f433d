#pragma once

#include <QtGui/QColor>

#include "appearance/ColorScheme.h"
#include "library/AdaptiveColor.h"

class QWidget;

namespace ruzovired {

// The palette of the settings panes and the meetings list for one colour scheme: the library
// palette's colours in the dark scheme, fixed greys in the light one. A small value, rebuilt at
// every paint so a change of scheme redraws in the new colours.
struct SettingsInk {
    ColorScheme scheme = ColorScheme::light;

    // The palette of the scheme the widget draws in.
    static SettingsInk of(const QWidget* widget);
    // The one blue of switches and checks, whatever the scheme.
    static QColor accent();

    // One member as a colour that resolves when drawn, for labels that follow the scheme.
    static AdaptiveColor adaptive(QColor (SettingsInk::*member)() const);

    QColor bgBase() const;
    QColor bgSunken() const;
    QColor surface() const;
    QColor surface2() const;
    QColor border() const;
    QColor borderStrong() const;
    QColor content() const;
    QColor contentMuted() const;
    QColor contentFaint() const;
};

}  // namespace ruzovired
