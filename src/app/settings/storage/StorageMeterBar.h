#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

namespace ruzovired {

// The usage bar of the Storage pane: a 6-pixel capsule track with a capsule filled from the leading
// edge to the share of the threshold in use, in the warning colour once over it. Main thread only.
class StorageMeterBar final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kHeight = 6;

    explicit StorageMeterBar(QWidget* parent = nullptr);

    // The share is clamped to 0…1.
    void setUsage(double fraction, bool isOverThreshold);
    double fraction() const { return fraction_; }
    // The fill's colour for the scheme the bar draws in.
    QColor fillColour() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double fraction_ = 0;
    bool isOverThreshold_ = false;
};

}  // namespace ruzovired
