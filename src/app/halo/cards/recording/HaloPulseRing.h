#pragma once

#include <QtCore/QEasingCurve>
#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include "halo/window/HaloAreaFrames.h"

namespace ruzovired {

// The healthy recording's pulse behind a marker: a disc of the marker's size in the ok colour at
// 0.4 that grows to `ringScale` times that size while fading out, once every 2.2 s (ease-out),
// looping. It lies under the marker in the marker's parent, centred on it, takes no mouse events,
// and runs only while active, shown, not rendering a snapshot and motion is not reduced (otherwise
// it draws nothing). It steps through 44 frames a pulse, 20 a second: the disc's edge moves about
// half a point a step at the fastest, and every step costs the X server and the compositor a
// repaint of the ring's square besides our own wake. Each step puts the ring's square as the window
// paints it at that step (the platter, the ring and the marker over it, rendered once per look)
// straight into the window, and only a window that cannot take it is repainted. Once the frames are
// rendered, the steps that would put the same pixels again (the faded end of each pulse) are slept
// through. The steps fall on the main loop's grid (MainLoopStepGrid.h), where other periodic work
// of the main thread falls due, so that they share its wakes. Main thread only.
class HaloPulseRing final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kPeriodMs = 2200;
    static constexpr double kFillOpacity = 0.4;
    static constexpr int kFrameMs = 1000 / 20;
    static constexpr int kFramesPerPeriod = 44;

    // `baseDiameter`: the disc at the start of each pulse.
    HaloPulseRing(QWidget* marker, double baseDiameter, double ringScale);

    void setActive(bool active);
    bool isActive() const { return active_; }
    bool isAnimating() const { return pulseClock_.isValid(); }
    // The shortest time between two frames.
    int frameIntervalMs() const { return kFrameMs; }
    double ringScale() const { return ringScale_; }
    // The step of the pulse drawn now, from 0 to kFramesPerPeriod - 1.
    int frame() const { return frame_; }
    // Moves the pulse to a step and shows it.
    void showFrame(int frame);
    const HaloAreaFrames& frames() const { return blits_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    bool mayPulse() const;
    void follow();
    void sync();
    void stopPulse();
    // The running pulse's time, counted so that its steps fall on the main loop's grid.
    qint64 elapsedOnGrid() const;
    // The step the running pulse is at by its clock (a tick a little early or late still counts for
    // the step it was meant for), counted from the pulse's start.
    qint64 clockStep() const;
    void tick();
    // Waits for the next step that shows differently from the one shown.
    void scheduleNext(qint64 shownStep);
    // How far a step is through the pulse, eased, from 0 to 1.
    double progress(int frame) const;

    QPointer<QWidget> marker_;
    double baseDiameter_;
    double ringScale_;
    bool active_ = false;
    QTimer frames_;
    QElapsedTimer pulseClock_;
    qint64 gridPhaseMs_ = 0;
    QEasingCurve easing_{QEasingCurve::OutCubic};
    int frame_ = 0;
    HaloAreaFrames blits_{*this};
};

}  // namespace ruzovired
