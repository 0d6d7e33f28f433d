#pragma once

#include <optional>

#include <QtWidgets/QWidget>

#include "library/AdaptiveColor.h"

namespace ruzovired {

// A 2 px bar along the bottom edge of a card, laid over it: an optional track across the whole
// width and, from the leading edge, a fill of `fraction` (0…1; not a number: 0) of it, clipped to
// the card's rounded shape. It covers its parent and takes no mouse events; a change repaints only
// the strip. Main thread only.
class HaloEdgeBar : public QWidget {
    Q_OBJECT

  public:
    static constexpr double kHeight = 2;

    HaloEdgeBar(AdaptiveColor fill, std::optional<AdaptiveColor> track, double cardRadius, double barRadius,
                QWidget* parent);

    void setFraction(double fraction);
    double fraction() const { return fraction_; }
    // The fill's width at the present size.
    double fillWidth() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QRect strip() const;

    AdaptiveColor fill_;
    std::optional<AdaptiveColor> track_;
    double cardRadius_;
    double barRadius_;
    double fraction_ = 0;
};

}  // namespace ruzovired
