#pragma once

class QVariantAnimation;
class QWidget;

namespace ruzovired {

// The meetings list's indicator animations: they run only when the desktop allows motion and no
// snapshot is being rendered. Main thread only.
namespace MeetingsMotion {

bool allowed(const QWidget* widget);
// Starts a looping animation of 0 to 1 on the widget's behalf when motion is allowed; returns
// whether it started.
bool startLoop(QVariantAnimation& animation, const QWidget* widget, int milliseconds, bool reverses);

}  // namespace MeetingsMotion

}  // namespace ruzovired
