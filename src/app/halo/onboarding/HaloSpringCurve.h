#pragma once

#include <QtCore/QEasingCurve>

namespace ruzovired::HaloSpringCurve {

// The Halo's spring (`HaloMotion::spring`: response 0.4 s, damping 0.88) as an easing curve over
// the time the spring takes to settle: it overshoots slightly, then settles on 1.
QEasingCurve curve();
// How long the spring's motion runs, in milliseconds.
int durationMs();
// The spring's progress at a fraction of that time; 0 at 0 and exactly 1 at 1.
double progress(double fraction);

}  // namespace ruzovired::HaloSpringCurve
