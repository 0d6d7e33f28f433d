/*
 * Gates looping animations behind one test and runs them over 0 to 1, one way or there and back. A
 * widget starts its loop with startLoop; a follow callback that calls startLoop again stops or
 * starts it to match the setting.
 */
#include "library/meetings/MeetingsMotion.h"

#include <QtCore/QVariantAnimation>
#include <QtWidgets/QWidget>

#include "appearance/AppearanceService.h"

namespace ruzovired {

bool MeetingsMotion::allowed(const QWidget* widget) {
    return !AppearanceService::instance().reduceMotion() && !AppearanceService::isSnapshotRendering(widget);
}

bool MeetingsMotion::startLoop(QVariantAnimation& animation, const QWidget* widget, int milliseconds,
                               bool reverses) {
    if (!allowed(widget)) {
        animation.stop();
        return false;
    }
    // A running loop is left alone, so repeated calls do not throw it back to 0.
    if (animation.state() == QAbstractAnimation::Running) {
        return true;
    }
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    if (reverses) {
        // One leg each way, so the whole cycle is twice the given length.
        animation.setKeyValueAt(0.5, 1.0);
        animation.setEndValue(0.0);
        // Given 600, the value reaches 1 at 600 ms and 0 again at 1200 ms, so the loop repeats
        // without a jump.
        animation.setDuration(milliseconds * 2);
        animation.setEasingCurve(QEasingCurve::InOutSine);
    } else {
        animation.setDuration(milliseconds);
        animation.setEasingCurve(QEasingCurve::Linear);
    }
    animation.setLoopCount(-1);
    animation.start();
    return true;
}

void MeetingsMotion::follow(QWidget* widget, std::function<void()> restart) {
    // With the widget as context, its destruction ends the connection, so the captured pointer is
    // not used afterwards.
    QObject::connect(&AppearanceService::instance(), &AppearanceService::reduceMotionChanged, widget,
                     [widget, restart = std::move(restart)] {
                         if (widget->isVisible()) {
                             restart();
                         }
                     });
}

}  // namespace ruzovired
