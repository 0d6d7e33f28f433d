#pragma once

#include <optional>
#include <tuple>

#include <QtCore/QPointer>
#include <QtCore/QSize>
#include <QtCore/QVariantAnimation>

#include "halo/cards/HaloAnswers.h"
#include "halo/cards/HaloCard.h"
#include "halo/cards/recording/HaloPill.h"

namespace ruzovired {

class HaloButton;
class HaloIconButton;
class HaloLiveValues;
class HaloObservedLevelBars;
class HaloOrvikMarker;
class HaloPlatter;
class HaloStatusDot;
class HaloElidedLabel;
class HaloWindowState;

// The recording pill: marker, clock, level bars, then (in warning or hovered) a separator, the
// status line and the Pause button, and Stop, in one 36 px row on an 18 px platter tinted in
// warning. Shown by the controller, it follows the live values (clock, health of the readings,
// paused) and the panel's hover flags by itself; the bars alone follow the level values, so a new
// reading changes only their rectangle on screen (the pulse only its ring's), and nothing but a
// change of what the row shows lays it out again. The platter's tint is set before the bars take
// a reading: their frames show it. Can be dragged. Main thread only.
class HaloPillView final : public HaloCard {
    Q_OBJECT

  public:
    static constexpr int kHeight = 36;
    static constexpr int kStatusLineMaxWidth = 320;
    static constexpr int kClockMinWidth = 62;

    explicit HaloPillView(QWidget* parent = nullptr);
    ~HaloPillView() override;

    // Shows this value with these answers (the pause, stop and hover ones), in place.
    void setValue(const HaloPill& pill, const HaloAnswers& answers);
    void present(const HaloCardInput& input) override;
    qreal cornerRadius() const override;

    const HaloPill& value() const { return pill_; }
    HaloButton& stopButton() const { return *stop_; }
    HaloIconButton& pauseButton() const { return *pause_; }
    const HaloElidedLabel& statusLine() const { return *statusLine_; }
    const HaloElidedLabel& clock() const { return *clock_; }
    // The status line's opacity as drawn now.
    double groupOpacity() const;
    const HaloObservedLevelBars& bars() const { return *bars_; }
    const HaloPlatter& platter() const { return *platter_; }
    const HaloStatusDot& statusDot() const { return *dot_; }
    const HaloOrvikMarker& orvikMarker() const { return *orvik_; }
    // The hover content's opacity as drawn now (it fades with the panel's hover flags).
    double hoverOpacity() const { return hoverOpacity_; }
    bool isFading() const { return fade_.state() == QAbstractAnimation::Running; }

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void follow(HaloLiveValues* live, HaloWindowState* windowState);
    void refreshFromSources();
    void takeValue(const HaloPill& pill);
    void apply();
    void applyOpacities();
    void fadeHoverContent(bool visible, double seconds);
    void relayout();
    // What the row's layout measures: which items show, and the natural sizes of the two texts.
    using LayoutShape = std::tuple<bool, bool, bool, bool, bool, bool, QSize, QSize>;
    LayoutShape layoutShape() const;

    HaloPill pill_;
    HaloAnswers answers_;
    HaloRecording recording_;
    bool pauseEnabled_ = false;
    QPointer<HaloLiveValues> live_;
    QPointer<HaloWindowState> windowState_;
    QMetaObject::Connection liveElapsed_, liveReadings_, livePaused_, hovered_, hoverContent_;
    double hoverOpacity_ = 0;
    QVariantAnimation fade_;
    std::optional<LayoutShape> laidOutShape_;

    HaloPlatter* platter_ = nullptr;
    QWidget* row_ = nullptr;
    HaloStatusDot* dot_ = nullptr;
    HaloOrvikMarker* orvik_ = nullptr;
    HaloElidedLabel* clock_ = nullptr;
    HaloObservedLevelBars* bars_ = nullptr;
    QWidget* separator_ = nullptr;
    HaloElidedLabel* statusLine_ = nullptr;
    HaloIconButton* pause_ = nullptr;
    HaloButton* stop_ = nullptr;
};

}  // namespace ruzovired
