#pragma once

#include <QtCore/QBasicTimer>
#include <QtWidgets/QWidget>

namespace ruzovired {

// The small indeterminate progress mark of the sign-in card: an arc in the accent colour that turns
// while shown. It holds still in snapshot rendering, so pictures are repeatable. Hidden from
// assistive technology (the sentence beside it says what runs). Main thread only.
class HaloProgressSpinner : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kSide = 14;

    explicit HaloProgressSpinner(QWidget* parent = nullptr);

    int angle() const { return angle_; }
    bool isTurning() const { return timer_.isActive(); }
    QSize sizeHint() const override { return {kSide, kSide}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

  private:
    QBasicTimer timer_;
    int angle_ = 0;
};

}  // namespace ruzovired
