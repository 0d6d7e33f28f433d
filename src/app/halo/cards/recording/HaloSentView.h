#pragma once

#include "halo/cards/HaloCard.h"

namespace ruzovired {

class HaloElidedLabel;

// The receipt after a hand-off: a faint dot, the title and the reassurance line in one 44 px row
// on the card platter, as wide as its content. No buttons, no timer (its dwell is the
// controller's). Main thread only.
class HaloSentView final : public HaloCard {
    Q_OBJECT

  public:
    static constexpr int kHeight = 44;

    explicit HaloSentView(QWidget* parent = nullptr);

    void setValue(bool saved);
    void present(const HaloCardInput& input) override;

    bool saved() const { return saved_; }
    const HaloElidedLabel& titleLine() const { return *title_; }
    const HaloElidedLabel& secondLine() const { return *second_; }

  private:
    bool saved_ = false;
    HaloElidedLabel* title_ = nullptr;
    HaloElidedLabel* second_ = nullptr;
};

}  // namespace ruzovired
