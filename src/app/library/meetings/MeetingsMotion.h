#pragma once

#include <functional>

class QVariantAnimation;
class QWidget;

namespace ruzovired {

// The meetings list's indicator animations: they run only when the desktop allows motion and no
// snapshot is being rendered, and follow a change of the desktop's setting. Main thread only.
namespace MeetingsMotion {

bool allowed(const QWidget* widget);
// Starts a looping animation of 0 to 1 on the widget's behalf when motion is allowed; returns
// whether it started.
bool startLoop(QVariantAnimation& animation, const QWidget* widget, int milliseconds, bool reverses);
// Runs `restart` whenever the desktop's reduce-motion setting changes while the widget is visible,
// so running animations stop at once and allowed ones start again; for the widget's lifetime.
void follow(QWidget* widget, std::function<void()> restart);

}  // namespace MeetingsMotion

}  // namespace ruzovired
