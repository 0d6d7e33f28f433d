#pragma once

#include <QtCore/QRectF>
#include <QtWidgets/QWidget>

#include "settings/kit/SettingsInk.h"

class QPainter;
class QSlider;

namespace ruzovired {

// The Clear to Solid control of the glass look over levels 0 to 1. Live it is a slider that moves
// in quarter steps and reports each new level at once through `levelChosen` (a drag as well); a
// level set from outside is shown as it is, between steps too. While a snapshot renders it is a
// drawn track without input. Its accessible value reads "55 percent solid". Dimmed to 0.75 when
// disabled, which keeps its muted end labels legible. Main thread only; Qt ownership.
class GlassSlider final : public QWidget {
    Q_OBJECT

  public:
    static constexpr double kStep = 0.25;
    static constexpr double kDisabledOpacity = 0.75;
    static constexpr int kControlHeight = 28;
    static constexpr double kThumbRadius = 10;

    explicit GlassSlider(QWidget* parent = nullptr);

    // Shows the level; sends nothing.
    void setLevel(double level);
    double level() const { return level_; }
    // The accessible value of a level: truncated percent, "55 percent solid".
    static QString accessibleValue(double level);
    // The level a moved slider settles on: the nearest quarter.
    static double snapped(double level);
    QSlider& control() const { return *control_; }

    // The drawn track inside the area (its height is the control's): track, filled part, ticks and
    // thumb, in the colours of the ink.
    static void paintTrack(QPainter& painter, const QRectF& area, double level, bool enabled,
                           const SettingsInk& ink);
    // Where the thumb's centre lies in a drawn track of that width.
    static double thumbCentre(double width, double level);
    static double filledWidth(double width, double level);

  signals:
    void levelChosen(double level);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void controlMoved(int value);
    void followSnapshotForm();
    void followEnabled();

    QSlider* control_;
    double level_ = 0;
    bool drawn_ = false;
};

}  // namespace ruzovired
