#pragma once

#include <functional>

#include <QtGui/QFont>

#include "chrome/HoverTrackingButton.h"
#include "chrome/PanelButtonStyle.h"

namespace ruzovired {

// The one button of the Halo cards: the two ghost kinds are text on a capsule, 28 px high and as
// wide as the text with 13 px on each side (all of it clickable); the others take the panel button
// look (this desktop has no glass buttons), drawn compact at the small control size. Main thread only.
class HaloButton : public HoverTrackingButton {
    Q_OBJECT

  public:
    enum class Kind { prominent, quiet, prominentRisk, ghost, ghostNeutral };
    // Ghost buttons keep their fixed height at every size.
    enum class ControlSize { regular, small };

    static constexpr int kGhostHeight = 28;
    static constexpr int kGhostSidePadding = 13;

    HaloButton(const QString& title, Kind kind, std::function<void()> action, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    bool isGhost() const { return kind_ == Kind::ghost || kind_ == Kind::ghostNeutral; }
    ControlSize controlSize() const { return controlSize_; }
    void setControlSize(ControlSize size);
    // The panel look of a non-ghost kind.
    static PanelButtonStyle fallbackStyle(Kind kind, ControlSize size = ControlSize::regular);
    static const QFont& ghostFont();

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void paintGhost(QPainter& painter);

    Kind kind_;
    ControlSize controlSize_ = ControlSize::regular;
};

}  // namespace ruzovired
