#pragma once

#include <QtCore/QString>

#include "chrome/HoverTrackingButton.h"

namespace ruzovired {

// One workspace of the sign-in card's picker: an initials badge, the name on one line (cut at the
// end) and, while enabled, a chevron; 34 px high across the full width. Its background follows the
// state (disabled 0.03, pressed 0.2, hovered 0.13, else 0.06 of the content colour) and it shrinks to
// 0.985 while pressed. A disabled row offers a workspace whose recording is off. Main thread only.
class HaloOrgRow : public HoverTrackingButton {
    Q_OBJECT

  public:
    static constexpr int kHeight = 34;
    static constexpr double kPressedScale = 0.985;

    HaloOrgRow(const QString& name, const QString& initials, QWidget* parent = nullptr);

    // The content colour's opacity behind the row in its present state.
    double backgroundOpacity() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString initials_;
};

}  // namespace ruzovired
