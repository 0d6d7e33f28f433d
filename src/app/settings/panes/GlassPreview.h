#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include "appearance/ColorScheme.h"

class QPainter;
class QRectF;

namespace ruzovired {

// A 300 × 84 picture of the recording pill over a colourful background at a glass level, centred
// in its width: the more solid the level, the more opaque the pill and the fainter its rim. Dimmed
// when told. Decorative (hidden from accessibility). Main thread only; Qt ownership.
class GlassPreview final : public QWidget {
    Q_OBJECT

  public:
    static constexpr double kWidth = 300;
    static constexpr double kHeight = 84;

    explicit GlassPreview(QWidget* parent = nullptr);

    void setLevel(double level);
    double level() const { return level_; }
    void setDimmed(bool dimmed);
    // 1, or 0.55 while the glass controls are disabled.
    double pictureOpacity() const { return dimmed_ ? 0.55 : 1.0; }

    // The pill's text: white in the dark scheme, black at 80 % in the light one.
    static QColor pillTextColor(ColorScheme scheme, double level);
    // The pill's fill: white (dark scheme: white 0.12) at `level × 0.88 + 0.12`, never below the
    // opacity at which its text stays legible over black and over white.
    static QColor pillFill(ColorScheme scheme, double level);
    // The rim inside the pill: white at `(1 − level) × 0.5`.
    static QColor pillRim(double level);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void paintPicture(QPainter& painter, const QRectF& frame) const;

    double level_ = 0.5;
    bool dimmed_ = false;
};

}  // namespace ruzovired
