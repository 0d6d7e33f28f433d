#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include "menubar/BreathVisibility.h"
#include "menubar/MenuBarIcon.h"

namespace ruzovired {

// Picks the breathing frame the tray shows. A tray that paints the icon in this process takes all
// 30 frames a second; a tray in another process pays for every new icon, so the breath is sampled
// as often as the tray can take one (`changesPerSecond`, asked at every step): every k-th frame,
// each time span showing the frame nearest to it on the curve, k dividing 36 so that the brightest
// (0) and the faintest (36) frame show in every cycle. A single-shot timer wakes when the sampled
// frame next changes, so the driver wakes no more often than the icon changes; it runs only while
// a state breathes and the icon can be seen. `frameChanged` fires only when the frame changes;
// while stopped the frame keeps its last value. The clock and the rate are injected and required.
// Main thread only.
class BreathDriver : public QObject {
    Q_OBJECT

  public:
    using Clock = std::function<MenuBarIcon::Instant()>;
    using Rate = std::function<double()>;

    // Every frame of the cache: 72 frames in 2.4 s.
    static constexpr double everyFramePerSecond =
        MenuBarIcon::breathFrameCount / MenuBarIcon::breathPeriodSeconds;

    BreathDriver(BreathVisibility* visibility, Clock clock, Rate changesPerSecond, QObject* parent = nullptr);

    int frame() const { return frame_; }
    bool timerRunning() const { return timer_.isActive(); }
    // How long the running timer waits before its next step.
    std::chrono::milliseconds nextStepIn() const { return std::chrono::milliseconds(timer_.interval()); }
    void setBreathingState(std::optional<MenuBarState> state);
    // Advances to the clock's frame, as each timer firing does.
    void tick();

    // Frames from one shown to the next for a tray that takes `changesPerSecond` new icons: the
    // smallest divisor of 36 that keeps under the rate; 36 for a rate of nothing.
    static int framesPerStep(double changesPerSecond);
    // The frame shown at `at` when every `step`-th frame is: the one nearest to the clock's frame.
    static int sampledFrame(MenuBarIcon::Instant at, int step);
    // From `at` until just after the sampled frame next changes.
    static std::chrono::milliseconds untilNextStep(MenuBarIcon::Instant at, int step);

  signals:
    void frameChanged(int frame);

  private:
    void syncTimer();
    void setFrame(int frame);

    QPointer<BreathVisibility> visibility_;
    Clock clock_;
    Rate changesPerSecond_;
    QTimer timer_;
    int frame_ = 0;
    std::optional<MenuBarState> breathingState_;
    bool isSeen_ = true;
};

}  // namespace ruzovired
