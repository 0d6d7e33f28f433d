#pragma once

#include <QtCore/QPointer>
#include <QtCore/QVariantAnimation>
#include <QtWidgets/QWidget>

namespace ruzovired {

// The healthy recording's pulse behind a marker: a disc of the marker's size in the ok colour at
// 0.4 that grows to `ringScale` times that size while fading out, once every 2.2 s (ease-out),
// looping. It lies under the marker in the marker's parent, centred on it, takes no mouse events,
// and runs only while active, shown, not rendering a snapshot and motion is not reduced (otherwise
// it draws nothing). Main thread only.
class HaloPulseRing final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kPeriodMs = 2200;
    static constexpr double kFillOpacity = 0.4;

    // `baseDiameter`: the disc at the start of each pulse.
    HaloPulseRing(QWidget* marker, double baseDiameter, double ringScale);

    void setActive(bool active);
    bool isActive() const { return active_; }
    bool isAnimating() const { return animation_.state() == QAbstractAnimation::Running; }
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

    QPointer<QWidget> marker_;
    double baseDiameter_;
    double ringScale_;
    bool active_ = false;
    QVariantAnimation animation_;
};

}  // namespace ruzovired
