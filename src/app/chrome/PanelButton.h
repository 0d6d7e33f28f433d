#pragma once

#include "chrome/HoverTrackingButton.h"
#include "chrome/PanelButtonStyle.h"

namespace ruzovired {

// A button drawn with `PanelButtonStyle`; as wide as its label, or its container with `fills`.
class PanelButton : public HoverTrackingButton {
    Q_OBJECT

  public:
    PanelButton(const QString& title, PanelButtonStyle style, QWidget* parent = nullptr);

    const PanelButtonStyle& buttonStyle() const { return style_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    PanelButtonStyle style_;
};

}  // namespace ruzovired
