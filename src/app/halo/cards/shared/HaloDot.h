#pragma once

#include <QtWidgets/QWidget>

#include "library/AdaptiveColor.h"

namespace ruzovired {

// The 8 px filled circle that opens a card's header row, in one palette colour; decorative, so
// hidden from accessibility. Main thread only.
class HaloDot : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kDiameter = 8;

    explicit HaloDot(AdaptiveColor colour, QWidget* parent = nullptr);

    void setColour(AdaptiveColor colour);
    const AdaptiveColor& colour() const { return colour_; }
    QSize sizeHint() const override { return {kDiameter, kDiameter}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    AdaptiveColor colour_;
};

}  // namespace ruzovired
