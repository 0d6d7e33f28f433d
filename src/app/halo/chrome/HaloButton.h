#pragma once

#include <functional>

#include <QtGui/QFont>

#include "chrome/HoverTrackingButton.h"
#include "chrome/PanelButtonStyle.h"

namespace ruzovired {

// The one button of the Halo cards: the two ghost kinds are text on a capsule, 28 px high and as
// wide as the text with 13 px on each side (all of it clickable); the others take the panel button
// look (this desktop has no glass buttons). Main thread only.
class HaloButton : public HoverTrackingButton {
    Q_OBJECT

  public:
    enum class Kind { prominent, quiet, prominentRisk, ghost, ghostNeutral };

    static constexpr int kGhostHeight = 28;
    static constexpr int kGhostSidePadding = 13;

    HaloButton(const QString& title, Kind kind, std::function<void()> action, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    bool isGhost() const { return kind_ == Kind::ghost || kind_ == Kind::ghostNeutral; }
    // The panel look of a non-ghost kind.
    static PanelButtonStyle fallbackStyle(Kind kind);
    static const QFont& ghostFont();

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void paintGhost(QPainter& painter);

    Kind kind_;
};

}  // namespace ruzovired
