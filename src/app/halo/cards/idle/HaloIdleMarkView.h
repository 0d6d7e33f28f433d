#pragma once

#include "halo/cards/HaloAnswers.h"
#include "halo/cards/HaloCard.h"

namespace ruzovired {

// The Halo at rest on a desktop without a tray: the brand mark in the idle ink on a round platter,
// where the panel would otherwise vanish, so the status menu stays one click away. A click (press
// and release inside) calls the answers' `onOpenMenu`. It takes no keyboard: the menu it opens
// does, and a panel activated by the press would take the focus back from the menu and close it.
// Main thread only.
class HaloIdleMarkView final : public HaloCard {
    Q_OBJECT

  public:
    static constexpr int kSide = 44;
    static constexpr int kMarkHeight = 18;

    explicit HaloIdleMarkView(QWidget* parent = nullptr);

    void present(const HaloCardInput& input) override;
    qreal cornerRadius() const override { return kSide / 2.0; }
    QSize sizeHint() const override { return {kSide, kSide}; }
    bool takesKeyboard() const override { return false; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    HaloAnswers answers_;
    bool pressed_ = false;
};

}  // namespace ruzovired
