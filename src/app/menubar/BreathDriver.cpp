#include "menubar/BreathDriver.h"

namespace ruzovired {

BreathDriver::BreathDriver(BreathVisibility* visibility, Clock clock, QObject* parent)
    : QObject(parent),
      visibility_(visibility),
      clock_(std::move(clock)),
      frame_(MenuBarIcon::frameIndex(clock_())) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1000 / 30);
    connect(&timer_, &QTimer::timeout, this, &BreathDriver::tick);
    if (visibility_) {
        isSeen_ = visibility_->isSeen();
        connect(visibility_, &BreathVisibility::hiddenReasonsChanged, this, [this] {
            const bool seen = visibility_->isSeen();
            if (seen == isSeen_)
                return;
            isSeen_ = seen;
            syncTimer();
        });
    }
}

void BreathDriver::setBreathingState(std::optional<MenuBarState> state) {
    breathingState_ = state;
    syncTimer();
}

void BreathDriver::tick() {
    setFrame(MenuBarIcon::frameIndex(clock_()));
}

void BreathDriver::syncTimer() {
    if (!breathingState_ || !isSeen_) {
        timer_.stop();
        return;
    }
    if (timer_.isActive())
        return;
    setFrame(MenuBarIcon::frameIndex(clock_()));
    timer_.start();
}

void BreathDriver::setFrame(int frame) {
    if (frame == frame_)
        return;
    frame_ = frame;
    emit frameChanged(frame);
}

}  // namespace ruzovired
