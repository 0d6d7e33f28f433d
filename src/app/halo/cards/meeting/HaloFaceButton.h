#pragma once

#include <functional>

#include <QtGui/QFont>

#include "chrome/HoverTrackingButton.h"
#include "library/AdaptiveColor.h"

namespace ruzovired {

// The plain buttons of the meeting card's faces: text without chrome ("Open in Orvik"), text on a
// bordered rounded rectangle ("Record"), or text on a fill shown only under the pointer ("Don't
// record"). The padded rectangle is the whole hit area; a click runs the action once. Main thread.
class HaloFaceButton : public HoverTrackingButton {
    Q_OBJECT

  public:
    enum class Look { plain, bordered, hoverFill };

    static constexpr int kHeight = 30;
    static constexpr int kSidePadding = 13;
    static constexpr double kRadius = 8;

    HaloFaceButton(const QString& title, Look look, QFont font, AdaptiveColor ink, QWidget* parent = nullptr);

    void setAction(std::function<void()> action) { action_ = std::move(action); }
    Look look() const { return look_; }
    const AdaptiveColor& ink() const { return ink_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Look look_;
    AdaptiveColor ink_;
    std::function<void()> action_;
};

}  // namespace ruzovired
