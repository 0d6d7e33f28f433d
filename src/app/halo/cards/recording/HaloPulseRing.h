#pragma once

#include <QtCore/QEasingCurve>
#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

namespace ruzovired {

// The healthy recording's pulse behind a marker: a disc of the marker's size in the ok colour at
// 0.4 that grows to `ringScale` times that size while fading out, once every 2.2 s (ease-out),
// looping. It lies under the marker in the marker's parent, centred on it, takes no mouse events,
// and runs only while active, shown, not rendering a snapshot and motion is not reduced (otherwise
// it draws nothing). It repaints 30 times a second, as the tray's breathing does: the ring is a few
// pixels across, and every frame repaints the Halo's window on the main thread. Main thread only.
class HaloPulseRing final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kPeriodMs = 2200;
    static constexpr double kFillOpacity = 0.4;
    static constexpr int kFrameMs = 1000 / 30;

    // `baseDiameter`: the disc at the start of each pulse.
    HaloPulseRing(QWidget* marker, double baseDiameter, double ringScale);

    void setActive(bool active);
    bool isActive() const { return active_; }
    bool isAnimating() const { return frames_.isActive(); }
    int frameIntervalMs() const { return frames_.interval(); }
    double ringScale() const { return ringScale_; }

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
    // Where the running pulse is, eased, from 0 to 1.
    double progress() const;

    QPointer<QWidget> marker_;
    double baseDiameter_;
    double ringScale_;
    bool active_ = false;
    QTimer frames_;
    QElapsedTimer pulseClock_;
    QEasingCurve easing_{QEasingCurve::OutCubic};
};

}  // namespace ruzovired
